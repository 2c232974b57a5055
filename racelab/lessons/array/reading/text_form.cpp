/*
 * Checks whether a text could be an output of the workers, and if it could not, gives the reason
 * and, where it can, the place. FindFormFault runs five checks in a fixed order and returns the
 * first fault: each prefix appears once, the count and final place of the line ends, the blanks
 * and values left over, the order of each worker's texts, and the values on the unsorted line. The
 * first three checks work on a Rest copy from which prefixes are erased. Its origin vector maps
 * each remaining char back to its index in the text, so a fault found there can still point into
 * the learner's text. Unprintable keeps only the reason.
 */
#include "lessons/array/reading/text_form.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "causes/words.h"
#include "lessons/array/causes.h"
#include "lessons/array/values.h"
#include "printed_lines.h"
#include "shared_array.h"

namespace racelab::array_lesson {

namespace {

using prefixes::kMultiplied;
using prefixes::kSorted;
using prefixes::kStarted;
using prefixes::kUnsorted;
// The order matters. PrefixFault erases kUnsorted before it counts kSorted, so a kSorted right
// after "Un" (the match FindSortedPrefix skips) is already gone from the rest.
constexpr std::string_view kPrefixes[] = {kUnsorted, kSorted, kMultiplied, kStarted};
using printed::kLineEnd;
using printed::kLines;

bool IsValue(std::string_view digits)
{
    // Accepts up to ten digits with no leading zero, though "0" alone passes; ten digits keep the
    // sum below far from overflowing 64 bits. For example, "07" fails here, and "4294967296"
    // passes this test but then exceeds 0xFFFFFFFF.
    if (digits.empty() || digits.size() > 10 || (digits.size() > 1 && digits[0] == '0'))
        return false;
    std::uint64_t value = 0;
    for (const char c : digits)
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    return value <= 0xFFFFFFFFu && IsPossibleValue(static_cast<std::uint32_t>(value));
}

bool IsValueOrTwo(std::string_view run)
{
    bool made = IsValue(run);
    // Tries the run whole, then each cut into two values. For "816", that is "816", then "8"+"16",
    // then "81"+"6", and it stops at the first that works.
    for (std::size_t cut = 1; cut < run.size() && !made; ++cut)
        made = IsValue(run.substr(0, cut)) && IsValue(run.substr(cut));
    return made;
}

// Where the prefix stands a second time, for a text that holds it twice.
std::optional<std::size_t> SecondPlace(std::string_view text, std::string_view prefix)
{
    const auto find = [&](std::size_t from) {
        return prefix == kSorted ? FindSortedPrefix(text, from) : text.find(prefix, from);
    };
    const std::size_t first = find(0);
    if (first == std::string_view::npos)
        return std::nullopt;
    // Searching from first + 1 finds the next match even where the prefix could overlap itself.
    const std::size_t second = find(first + 1);
    if (second == std::string_view::npos)
        return std::nullopt;
    return second;
}

// The text with the prefixes taken out, each char with where it stood.
struct Rest {
    std::string text;
    // origin[i] is the index in the learner's text of text[i], and Erase removes from both so they
    // stay in step.
    std::vector<std::size_t> origin;

    void Erase(std::size_t at, std::size_t count)
    {
        text.erase(at, count);
        origin.erase(origin.begin() + static_cast<std::ptrdiff_t>(at),
                     origin.begin() + static_cast<std::ptrdiff_t>(at + count));
    }
};

std::optional<FormFault> PrefixFault(std::string_view text, Rest& rest)
{
    for (const std::string_view prefix : kPrefixes) {
        // Counted in the rest, so prefixes erased on earlier passes are not seen again. The second
        // place is looked up in the original text instead.
        const std::size_t count = Occurrences(rest.text, prefix);
        if (count == 0)
            return FormFault{"it does not hold " + Quoted(prefix), std::nullopt};
        if (count > 1)
            return FormFault{"it holds " + Quoted(prefix) + " more than once",
                             SecondPlace(text, prefix)};
        rest.Erase(rest.text.find(prefix), prefix.size());
    }
    return std::nullopt;
}

std::optional<FormFault> LineEndFault(std::string_view text, const Rest& rest)
{
    const std::size_t count = Occurrences(rest.text, kLineEnd);
    if (count != kLines) {
        std::optional<std::size_t> fifth;
        if (count > kLines) {
            std::size_t at = text.find(kLineEnd);
            // With kLines = 4, the first find and four more land on the fifth line end, the first
            // one too many.
            for (std::size_t seen = 0; seen < kLines; ++seen)
                at = text.find(kLineEnd, at + 1);
            fifth = at;
        }
        return FormFault{"it holds " + std::to_string(count) +
                             " line ends, and an output of the workers holds 4",
                         fifth};
    }
    // Reached only once the count is right. The fault points just past the last char.
    if (!text.ends_with(kLineEnd))
        return FormFault{"it does not end with a line end", text.size()};
    return std::nullopt;
}

// Blanks and values: what is left when the prefixes and the line ends are
// taken out.
std::optional<FormFault> ValueFault(const Rest& rest)
{
    std::string values;
    std::vector<std::size_t> origin;
    for (std::size_t at = 0; at < rest.text.size(); ++at) {
        if (rest.text.compare(at, kLineEnd.size(), kLineEnd) == 0) {
            ++at;
            continue;
        }
        values += rest.text[at];
        origin.push_back(rest.origin[at]);
    }
    if (const std::size_t foreign = values.find_first_not_of("0123456789 ");
        foreign != std::string::npos) {
        // The quoted piece ends at the next digit or blank, or after 20 chars, whichever comes
        // first.
        const std::size_t end = std::min(values.find_first_of("0123456789 ", foreign),
                                         std::min(values.size(), foreign + 20));
        return FormFault{"it holds " + Quoted(values.substr(foreign, end - foreign)) +
                             ", which none of the workers prints",
                         origin[foreign]};
    }
    // Three lines hold an array of kArraySize values, and a single blank stands before each value.
    if (const std::size_t blanks = Occurrences(values, " "); blanks != 3 * kArraySize)
        return FormFault{"it holds " + std::to_string(blanks) +
                             " blanks before values, and an output has 30, one before each value",
                         std::nullopt};
    // Each run between blanks must be one value, or two values printed with no blank between them.
    for (std::size_t at = values.find_first_not_of(' '); at != std::string::npos;) {
        const std::size_t end = std::min(values.find(' ', at), values.size());
        const std::string_view run = std::string_view(values).substr(at, end - at);
        if (!IsValueOrTwo(run))
            return FormFault{std::string(run) +
                                 " is neither a value that doublings of the initial values make "
                                 "nor two of them",
                             origin[at]};
        at = values.find_first_not_of(' ', end);
    }
    return std::nullopt;
}

// Each worker's texts in its order: an output begins with either worker's
// first text, the sort's second line begins after its first line's end,
// and the multiply worker's array line after the line end of its first.
std::optional<FormFault> OrderFault(std::string_view text)
{
    // The quoted start stops at the first line end or after 20 chars. If there is no line end,
    // find gives npos and min keeps 20.
    if (!text.starts_with(kUnsorted) && !text.starts_with(kStarted))
        return FormFault{
            "it begins with " +
                Quoted(text.substr(0, std::min(text.find(kLineEnd), std::size_t{20}))) +
                ", and every output begins with " + Quoted(kUnsorted) + " or " + Quoted(kStarted),
            0};
    const std::size_t unsorted = text.find(kUnsorted);
    const std::size_t sorted = FindSortedPrefix(text);
    // If no line end follows the unsorted prefix, find yields npos, which is larger than any
    // place, so that case is a fault too.
    if (sorted < unsorted || text.find(kLineEnd, unsorted) > sorted)
        return FormFault{"the sort begins " + Quoted(kSorted) + " only after the line end of its " +
                             Quoted(kUnsorted) + " line",
                         sorted};
    const std::size_t started = text.find(kStarted);
    const std::size_t multiplied = text.find(kMultiplied);
    if (multiplied < started || text.find(kLineEnd, started) > multiplied)
        return FormFault{"the multiply worker begins " + Quoted(kMultiplied) +
                             " only after the line end of its " + Quoted(kStarted) + " line",
                         multiplied};
    return std::nullopt;
}

// The sort prints its first line before it writes to the array, and the
// multiply worker only doubles elements in place: each value of that line
// is the initial value at its place, doubled. Before the multiply worker's
// array line begins, every value after the unsorted line's prefix is the
// sort's, one to each blank.
std::optional<FormFault> UnsortedValueFault(std::string_view text)
{
    const std::size_t unsorted = text.find(kUnsorted);
    // Values are read only up to whichever comes first, the multiply worker's array line or the
    // sort's second line. If that comes before the unsorted prefix, nothing here is checked.
    const std::size_t end = std::min(text.find(kMultiplied), FindSortedPrefix(text));
    if (end < unsorted)
        return std::nullopt;
    std::size_t place = 0;
    // place counts the values taken so far. The scan stops after kArraySize of them, or when no
    // digit is left before end.
    for (std::size_t at = unsorted + kUnsorted.size(); place < kArraySize;) {
        at = text.find_first_of("0123456789", at);
        if (at >= end)
            break;
        const std::size_t runEnd = std::min(text.find_first_not_of("0123456789", at), end);
        const std::string_view run = text.substr(at, runEnd - at);
        std::uint64_t value = 0;
        for (const char c : run)
            value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // For example, at place 0 a value passes only if DoublingsMake accepts it for that place.
        // Runs longer than ten digits are rejected, whatever their wrapped value.
        if (run.size() > 10 || value > 0xFFFFFFFFu ||
            !DoublingsMake(place, static_cast<std::uint32_t>(value)))
            return FormFault{std::string(run) + " stands at [" + std::to_string(place) +
                                 "] of the " + Quoted(kUnsorted) +
                                 " line, where only doublings of " +
                                 std::to_string(kInitialValues[place]) + " can stand",
                             at};
        ++place;
        at = runEnd;
    }
    return std::nullopt;
}

}  // namespace

// Matches may overlap, because each search starts one char after the previous match.
std::size_t Occurrences(std::string_view text, std::string_view part)
{
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

std::size_t FindSortedPrefix(std::string_view text, std::size_t from)
{
    std::size_t at = text.find(kSorted, from);
    // A match right after "Un" is taken as part of another text, not the sort's own prefix, so the
    // search goes on past it.
    while (at != std::string_view::npos && at >= 2 && text.substr(at - 2, 2) == "Un")
        at = text.find(kSorted, at + 1);
    return at;
}

std::optional<FormFault> FindFormFault(std::string_view text)
{
    // Every origin starts as its own index, since nothing has been erased yet.
    Rest rest{std::string(text), std::vector<std::size_t>(text.size())};
    for (std::size_t at = 0; at < text.size(); ++at)
        rest.origin[at] = at;
    if (auto fault = PrefixFault(text, rest))
        return fault;
    if (auto fault = LineEndFault(text, rest))
        return fault;
    if (auto fault = ValueFault(rest))
        return fault;
    if (auto fault = OrderFault(text))
        return fault;
    return UnsortedValueFault(text);
}

std::optional<std::string> Unprintable(std::string_view text)
{
    // Only the reason is kept, and the place is dropped.
    if (auto fault = FindFormFault(text))
        return std::move(fault->why);
    return std::nullopt;
}

}  // namespace racelab::array_lesson
