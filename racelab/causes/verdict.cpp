/*
 * Judges one printed output of the workers in three stages: whether it is one of the outputs the
 * lock allows (LockedOutputs), whether its form is printable at all (Unprintable), and which
 * damage kinds it shows for certain or only possibly. Lines splits a text at CR LF, and WholeLine
 * reads a line that is exactly a prefix followed by kArraySize blank-led values. The damage checks
 * compare those values with kInitialValues, with the values of the multiply-first output, with
 * ascending order, or by repeated origins. VerdictText turns a Verdict into one phrase, and
 * MarkedLines marks each line with the first fault it shows.
 */
#include "causes/verdict.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <optional>
#include <set>

#include "causes/locked_outputs.h"
#include "views/narrate.h"
#include "search/search.h"
#include "shared_array.h"

namespace racelab {

namespace {

// Each prefix ends in a blank, so a whole line has two blanks after the colon: the prefix's own
// and the one before the first value.
const std::string kUnsorted = "Unsortiertes Array: ";
const std::string kSorted = "Sortiertes Array: ";
const std::string kMultiplied = "Array (Multiply): ";
const std::string kStarted = "MultiplyThread gestartet: ";
const std::string kLineEnd = "\r\n";

using Values = std::array<std::uint32_t, kArraySize>;

// A text after the last CR LF is a line too, but a text ending in CR LF gives no empty last line:
// "a\r\nb" gives {"a", "b"} and "a\r\n" gives {"a"}.
std::vector<std::string> Lines(const std::string& output)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = output.find(kLineEnd, start)) != std::string::npos;
         start = end + kLineEnd.size())
        lines.push_back(output.substr(start, end - start));
    if (start < output.size())
        lines.push_back(output.substr(start));
    return lines;
}

// How many array lines begin in this text.
std::size_t ArrayLineBegins(const std::string& text)
{
    // Counted with Occurrences, so a line that holds two prefixes counts 2; callers treat more
    // than 1 as two workers' lines run together.
    return Occurrences(text, kUnsorted) + Occurrences(text, kSorted) +
        Occurrences(text, kMultiplied);
}

// The ten values of a line that is its prefix and nothing but its values.
std::optional<Values> WholeLine(const std::string& line, const std::string& prefix)
{
    // The line must start with the whole prefix, blank included, or it is not whole.
    if (line.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    Values values{};
    std::size_t at = prefix.size();
    for (std::uint32_t& value : values) {
        // Each value must follow exactly one blank; a missing blank, or the line ending before the
        // last value, rejects the line.
        if (at >= line.size() || line[at] != ' ')
            return std::nullopt;
        ++at;
        const std::size_t end = line.find(' ', at);
        const std::string digits =
            line.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // Only non-empty runs of at most 10 digits reach stoull, so it cannot throw; values above
        // 32 bits are rejected next.
        if (digits.empty() || digits.size() > 10 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        const unsigned long long parsed = std::stoull(digits);
        if (parsed > 0xFFFFFFFFull)
            return std::nullopt;
        value = static_cast<std::uint32_t>(parsed);
        at += digits.size();
    }
    // Nothing may follow the last value, not even a trailing blank.
    if (at != line.size())
        return std::nullopt;
    return values;
}

// Only the first whole line with this prefix counts; mixed lines fail WholeLine and are skipped.
std::optional<Values> FindWholeLine(const std::vector<std::string>& lines,
                                    const std::string& prefix)
{
    for (const std::string& line : lines)
        if (auto values = WholeLine(line, prefix))
            return values;
    return std::nullopt;
}

// Equal neighbours count as ascending.
bool Ascending(const Values& values)
{
    return std::is_sorted(values.begin(), values.end());
}

// True when two values share an OriginOf result: the set of origins is then smaller than the
// number of values.
bool Twice(const Values& values)
{
    std::set<int> origins;
    for (const std::uint32_t value : values)
        origins.insert(OriginOf(value));
    return origins.size() < values.size();
}

// Computed once, on the first call, from the multiply line of MultiplyFirstOutput; the dereference
// requires that output to hold a whole multiply line.
const Values& MultiplyFirstValues()
{
    static const Values values = *FindWholeLine(Lines(MultiplyFirstOutput()), kMultiplied);
    return values;
}

}  // namespace

// A locked output returns at once with no damage and wellFormed left true; an unprintable one
// returns with wellFormed false and both sets empty.
Verdict JudgeText(const std::string& output)
{
    Verdict verdict;
    verdict.locked = LockedOutputs().count(output) > 0;
    if (verdict.locked)
        return verdict;
    verdict.wellFormed = !Unprintable(output).has_value();
    if (!verdict.wellFormed)
        return verdict;

    // The order in which the four lines begin.
    std::array<std::pair<std::size_t, char>, 4> begins{{{output.find(kUnsorted), 'U'},
                                                        {output.find(kSorted), 'S'},
                                                        {output.find(kMultiplied), 'M'},
                                                        {output.find(kStarted), 'G'}}};
    // Unprintable has already checked that each prefix occurs, so no find gives npos and sorting
    // by position yields the order of the four line starts.
    std::sort(begins.begin(), begins.end());
    std::string order;
    for (const auto& begin : begins)
        order += begin.second;
    // Only these four orders count as right; any other, such as USMG with the start line last,
    // adds LineOrder.
    if (order != "GUSM" && order != "UGSM" && order != "USGM" && order != "GMUS")
        verdict.certain.Add(Damage::LineOrder);

    const auto lines = Lines(output);
    for (const std::string& line : lines)
        if (ArrayLineBegins(line) > 1)
            verdict.certain.Add(Damage::MixedLines);
    // Between one worker's array line beginning and the other's, only the
    // first prints values (the sort prints none before its first line, the
    // multiply worker none before its only one, and the sort none between
    // its two): fewer than ten there, and the second began inside the first.
    std::array<std::pair<std::size_t, bool>, 3> arrayBegins{{{output.find(kUnsorted), true},
                                                             {output.find(kSorted), true},
                                                             {output.find(kMultiplied), false}}};
    // true marks the sort worker's lines; after sorting by position, only neighbours from
    // different workers are checked, so the step from the unsorted to the sorted line is skipped.
    std::sort(arrayBegins.begin(), arrayBegins.end());
    for (std::size_t i = 0; i + 1 < arrayBegins.size(); ++i) {
        if (arrayBegins[i].second == arrayBegins[i + 1].second)
            continue;
        const std::string between =
            output.substr(arrayBegins[i].first, arrayBegins[i + 1].first - arrayBegins[i].first);
        std::size_t values = 0;
        // A value is counted at each digit that begins a run of digits; e.g. four runs between the
        // unsorted prefix and the multiply prefix give 4, fewer than kArraySize.
        for (std::size_t at = 0; at < between.size(); ++at)
            values += std::isdigit(static_cast<unsigned char>(between[at])) != 0 &&
                    (at == 0 || std::isdigit(static_cast<unsigned char>(between[at - 1])) == 0)
                ? 1
                : 0;
        if (values < kArraySize)
            verdict.certain.Add(Damage::MixedLines);
    }

    // An unsorted line that is neither the initial values nor the multiply-first values can only
    // come from doublings already under way.
    if (const auto unsorted = FindWholeLine(lines, kUnsorted);
        unsorted && *unsorted != kInitialValues && *unsorted != MultiplyFirstValues())
        verdict.certain.Add(Damage::UnsortedDoubled);
    if (const auto sorted = FindWholeLine(lines, kSorted); sorted && !Ascending(*sorted))
        verdict.certain.Add(Damage::SortedNotAscending);
    // A value printed twice may be lost, or caught between a swap's writes.
    if (const auto multiplied = FindWholeLine(lines, kMultiplied); multiplied && Twice(*multiplied))
        verdict.possible.Add(Damage::ValueLost);
    return verdict;
}

// Kinds are listed in enum order; a kind in both sets is listed once, as certain, e.g. "certain:
// <LineOrder text>; possible: <ValueLost text>".
std::string VerdictText(const Verdict& verdict)
{
    if (verdict.locked)
        return "as with the lock";
    if (!verdict.wellFormed)
        return "not an output of these workers";
    std::string certain;
    std::string possible;
    for (int kind = 0; kind < kDamageKinds; ++kind) {
        const auto damage = static_cast<Damage>(kind);
        std::string& into = verdict.certain.Has(damage) ? certain : possible;
        if (!verdict.certain.Has(damage) && !verdict.possible.Has(damage))
            continue;
        if (!into.empty())
            into += "; ";
        into += DamageText(damage);
    }
    std::string text;
    if (!certain.empty())
        text += "certain: " + certain;
    if (!possible.empty())
        text += std::string(text.empty() ? "" : "; ") + "possible: " + possible;
    // An empty text means a well-formed output that is not locked and shows no damage kind.
    return text.empty() ? "not as with the lock" : text;
}

// Each line gets at most one mark, the first that applies in this order: mixed lines, not
// ascending, doubled unsorted values, a value twice.
std::string MarkedLines(const std::string& output)
{
    std::string text;
    for (const std::string& line : Lines(output)) {
        std::string mark;
        if (ArrayLineBegins(line) > 1)
            mark = "two workers' array lines in one";
        else if (const auto values = WholeLine(line, kSorted); values && !Ascending(*values))
            mark = "not ascending";
        else if (const auto unsorted = WholeLine(line, kUnsorted);
                 unsorted && *unsorted != kInitialValues && *unsorted != MultiplyFirstValues())
            mark = "doubled values, doublings under way";
        else if (const auto multiplied = WholeLine(line, kMultiplied);
                 multiplied && Twice(*multiplied))
            mark = "a value twice";
        text += "    " + line + (mark.empty() ? "" : "    <- " + mark) + "\n";
    }
    return text;
}

}  // namespace racelab
