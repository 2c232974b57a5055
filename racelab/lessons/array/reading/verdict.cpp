#include "lessons/array/reading/verdict.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "lessons/array/array_lesson.h"
#include "lessons/array/causes.h"
#include "lessons/array/placements.h"
#include "lessons/array/reading/locked_outputs.h"
#include "lessons/array/reading/text_form.h"
#include "lessons/array/search/text_search.h"
#include "lessons/array/telling.h"
#include "printed_lines.h"
#include "shared_array.h"

namespace racelab::array_lesson {

namespace {

using prefixes::kMultiplied;
using prefixes::kSorted;
using prefixes::kStarted;
using prefixes::kUnsorted;
using printed::kLineEnd;
using printed::kLines;

using Values = std::array<std::uint32_t, kArraySize>;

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
std::size_t ArrayPrefixes(std::string_view text)
{
    return Occurrences(text, kUnsorted) + Occurrences(text, kSorted) +
        Occurrences(text, kMultiplied);
}

// A whole line: the prefix, where it stands, then ten values, each after
// one blank, then a line end (or the end of the text).
struct WholeLine {
    Values values{};
    std::size_t begin = 0;
    std::size_t end = 0;  // after the line end
};

std::optional<WholeLine> FindWholeLine(std::string_view text, std::string_view prefix)
{
    const std::size_t begin = prefix == kSorted ? FindSortedPrefix(text) : text.find(prefix);
    if (begin == std::string_view::npos)
        return std::nullopt;
    WholeLine line;
    line.begin = begin;
    std::size_t at = begin + prefix.size();
    for (std::uint32_t& value : line.values) {
        if (at >= text.size() || text[at] != ' ')
            return std::nullopt;
        ++at;
        std::size_t digits = at;
        std::uint64_t parsed = 0;
        while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])) &&
               digits - at < 10)
            parsed = parsed * 10 + static_cast<std::uint64_t>(text[digits++] - '0');
        if (digits == at || parsed > 0xFFFFFFFFu)
            return std::nullopt;
        value = static_cast<std::uint32_t>(parsed);
        at = digits;
    }
    if (text.substr(at, kLineEnd.size()) != kLineEnd)
        return std::nullopt;
    line.end = at + 2;
    return line;
}

// A line whose values no other line's can be among: all three array lines
// are whole (every value of the text is then in its own line), or the
// multiply worker's line begins only after it.
std::optional<WholeLine> CertainLine(std::string_view text, std::string_view prefix)
{
    auto line = FindWholeLine(text, prefix);
    if (!line)
        return std::nullopt;
    const bool allWhole = FindWholeLine(text, kUnsorted) && FindWholeLine(text, kSorted) &&
        FindWholeLine(text, kMultiplied);
    if (allWhole || text.find(kMultiplied) > line->end)
        return line;
    return std::nullopt;
}

// The ways to give the text's four line ends to the workers where each
// worker's code prints them (the sort's first between its two prefixes,
// its second after the last; the multiply worker's first between
// kStarted and kMultiplied, its second after that), and
// how many of them have a worker begin its array line while the other's
// was open, its line end not yet printed. Every run that prints the text
// ends its lines in one of these ways.
struct LineEndWays {
    std::size_t ways = 0;
    std::size_t mixed = 0;
};

LineEndWays OpenLines(std::string_view text, std::size_t unsorted, std::size_t sorted,
                      std::size_t multiplied)
{
    std::vector<std::size_t> ends;
    for (std::size_t at = text.find(kLineEnd); at != std::string_view::npos;
         at = text.find(kLineEnd, at + 1))
        ends.push_back(at);
    const std::size_t started = text.find(kStarted);
    LineEndWays result;
    if (ends.size() != kLines)
        return result;
    for (std::size_t first = 0; first < ends.size(); ++first) {
        for (std::size_t second = first + 1; second < ends.size(); ++second) {
            std::vector<std::size_t> multiply;
            for (std::size_t k = 0; k < ends.size(); ++k)
                if (k != first && k != second)
                    multiply.push_back(ends[k]);
            const std::size_t unsortedEnd = ends[first];
            const std::size_t sortedEnd = ends[second];
            if (!(unsorted < unsortedEnd && unsortedEnd < sorted && sorted < sortedEnd &&
                  started < multiply[0] && multiply[0] < multiplied && multiplied < multiply[1]))
                continue;
            ++result.ways;
            const auto overlaps = [&](std::size_t begin, std::size_t end) {
                return begin < multiply[1] && multiplied < end;
            };
            if (overlaps(unsorted, unsortedEnd) || overlaps(sorted, sortedEnd))
                ++result.mixed;
        }
    }
    return result;
}

// "the sort printed 690 for [0]": the first value that is not the start's.
std::string FirstDoubled(const Values& values)
{
    for (std::size_t k = 0; k < values.size(); ++k)
        if (values[k] != kInitialValues[k])
            return "the sort printed " + std::to_string(values[k]) + " for [" + std::to_string(k) +
                "]";
    return {};
}

constexpr const char* kFinalValuesEarly =
    "the sort printed the values the doublings end with, and may have read some before the "
    "last doubling";

const Values& MultiplyFirstValues()
{
    static const Values values = FindWholeLine(MultiplyFirstOutput(), kMultiplied)->values;
    return values;
}

// Where a line's values are not ascending: "29760 before 15744".
std::optional<std::string> Descent(const Values& values)
{
    for (std::size_t i = 0; i + 1 < values.size(); ++i)
        if (values[i] > values[i + 1])
            return std::to_string(values[i]) + " before " + std::to_string(values[i + 1]);
    return std::nullopt;
}

// Two values of one start value: "345 twice (690 and 1413120)".
std::optional<std::string> Twice(const Values& values)
{
    for (std::size_t i = 0; i < values.size(); ++i)
        for (std::size_t k = i + 1; k < values.size(); ++k)
            if (OriginOf(values[i]) >= 0 && OriginOf(values[i]) == OriginOf(values[k]))
                return std::to_string(
                           kInitialValues[static_cast<std::size_t>(OriginOf(values[i]))]) +
                    " twice (" + std::to_string(values[i]) + " and " + std::to_string(values[k]) +
                    ")";
    return std::nullopt;
}

}  // namespace

namespace {

// Where the three array lines begin in a text; npos for a line never begun.
struct ArrayBegins {
    std::size_t unsorted;
    std::size_t sorted;
    std::size_t multiplied;
};

// Text of both workers' array lines inside one line: two array prefixes on
// one line, a line begun before the other's ten values, or before its line
// end.
void AddMixedLines(Verdict& verdict, const std::string& output, const ArrayBegins& begins)
{
    const auto lines = Lines(output);
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (ArrayPrefixes(lines[i]) > 1)
            verdict.Add(true, Damage::MixedLines,
                        "line " + std::to_string(i + 1) + " holds two array lines");
    // Between one worker's array line beginning and the other's, only the
    // first prints values (the sort prints none before its first line, the
    // multiply worker none before its only one, and the sort none between
    // its two): fewer than ten there, and the second began inside the first.
    std::array<std::pair<std::size_t, bool>, 3> arrayBegins{
        {{begins.unsorted, true}, {begins.sorted, true}, {begins.multiplied, false}}};
    std::sort(arrayBegins.begin(), arrayBegins.end());
    for (std::size_t i = 0; i + 1 < arrayBegins.size(); ++i) {
        if (arrayBegins[i].second == arrayBegins[i + 1].second)
            continue;
        const std::string between =
            output.substr(arrayBegins[i].first, arrayBegins[i + 1].first - arrayBegins[i].first);
        std::size_t values = 0;
        for (std::size_t at = 0; at < between.size(); ++at)
            values += std::isdigit(static_cast<unsigned char>(between[at])) != 0 &&
                    (at == 0 || std::isdigit(static_cast<unsigned char>(between[at - 1])) == 0)
                ? 1
                : 0;
        if (values < kArraySize)
            verdict.Add(true, Damage::MixedLines,
                        values == 0 ? std::string("a line begins right after the other's prefix")
                                    : "a line begins after " + std::to_string(values) +
                                " of the other's values");
    }
    // After all ten values, a line is open until its line end.
    if (const auto ends = OpenLines(output, begins.unsorted, begins.sorted, begins.multiplied);
        ends.mixed > 0)
        verdict.Add(ends.mixed == ends.ways, Damage::MixedLines,
                    ends.mixed == ends.ways ? "a line begins before the other's line end"
                                            : "a line begins before the other's line end, in "
                                              "some ways to print the text");
}

// What the sort's own lines show, in every way the text can be printed,
// each way's texts of the two workers as the search found them.
void AddSortLinesOfEachWay(Verdict& verdict, const std::set<std::array<std::string, 2>>& texts,
                           const ArrayBegins& begins)
{
    std::size_t unsortedDoubled = 0;
    std::size_t unsortedFinal = 0;
    std::size_t notAscending = 0;
    std::string unsortedWhy;
    std::string descentWhy;
    for (const auto& [sort, multiply] : texts) {
        const auto unsortedLine = FindWholeLine(sort, kUnsorted);
        const auto sortedLine = FindWholeLine(sort, kSorted);
        if (!unsortedLine || !sortedLine)
            continue;
        // Read after all doublings, the line shows their final values;
        // it shows them too when each element was read after its own
        // last doubling, some before the last of all.
        if (unsortedLine->values != kInitialValues &&
            unsortedLine->values != MultiplyFirstValues()) {
            ++unsortedDoubled;
            unsortedWhy = FirstDoubled(unsortedLine->values);
        } else if (unsortedLine->values == MultiplyFirstValues() &&
                   begins.unsorted < begins.multiplied) {
            ++unsortedFinal;
        }
        if (const auto descent = Descent(sortedLine->values)) {
            ++notAscending;
            descentWhy = "the sort printed " + *descent;
        }
    }
    const auto add = [&](std::size_t count, Damage damage, const std::string& why) {
        if (count == texts.size() && count > 0)
            verdict.Add(true, damage, why);
        else if (count > 0)
            verdict.Add(false, damage, why + ", in some ways to print the text");
    };
    add(unsortedDoubled, Damage::UnsortedDoubled, unsortedWhy);
    if (unsortedFinal > 0)
        verdict.Add(false, Damage::UnsortedDoubled, kFinalValuesEarly);
    add(notAscending, Damage::SortedNotAscending, descentWhy);
}

// What the sort's own lines show where the search could not visit every
// way to print the text: from the text where no other line's values can
// stand among them; elsewhere it is left open.
void AddSortLinesOfText(Verdict& verdict, const std::string& output, const ArrayBegins& begins)
{
    constexpr const char* kUntold =
        "the search could not tell the sort's values there from the other worker's";
    const auto unsortedLine = CertainLine(output, kUnsorted);
    if (!unsortedLine) {
        if (begins.unsorted < begins.multiplied)
            verdict.Add(false, Damage::UnsortedDoubled, kUntold);
    } else if (unsortedLine->values != kInitialValues &&
               unsortedLine->values != MultiplyFirstValues()) {
        verdict.Add(true, Damage::UnsortedDoubled, FirstDoubled(unsortedLine->values));
    } else if (unsortedLine->values == MultiplyFirstValues() &&
               begins.unsorted < begins.multiplied) {
        verdict.Add(false, Damage::UnsortedDoubled, kFinalValuesEarly);
    }
    if (const auto line = CertainLine(output, kSorted); !line)
        verdict.Add(false, Damage::SortedNotAscending, kUntold);
    else if (const auto descent = Descent(line->values))
        verdict.Add(true, Damage::SortedNotAscending, "the sort printed " + *descent);
}

}  // namespace

Verdict JudgeText(const std::string& output, const TextSearchLimits& limits)
{
    Verdict verdict;
    verdict.locked = LockedOutputs().count(output) > 0;
    if (verdict.locked)
        return verdict;
    verdict.forbidden = WhyTheLockForbids(output).value_or("");
    verdict.wellFormed = !Unprintable(output).has_value();
    if (!verdict.wellFormed)
        return verdict;

    // The order in which the four lines begin.
    const ArrayBegins begins{output.find(kUnsorted), FindSortedPrefix(output),
                             output.find(kMultiplied)};
    if (OutsideLockedOrder(begins.unsorted, begins.multiplied, begins.sorted))
        verdict.Add(true, Damage::LineOrder, "multiply's last line begins inside the sort's block");
    AddMixedLines(verdict, output, begins);
    if (const auto texts =
            WorkersTexts(TheLesson().SetupOf(*FindPlacement("none")), output, limits))
        AddSortLinesOfEachWay(verdict, *texts, begins);
    else
        AddSortLinesOfText(verdict, output, begins);
    // A start value twice may be a lost value, or one caught between a
    // swap's writes.
    if (const auto line = FindWholeLine(output, kMultiplied))
        if (const auto twice = Twice(line->values))
            verdict.Add(false, Damage::ValueLost, "the last line holds " + *twice);
    return verdict;
}

std::optional<std::string> WhyTheLockForbids(std::string_view text)
{
    const auto& allowed = LockedOutputs();
    if (allowed.count(std::string(text)) > 0)
        return std::nullopt;
    const std::size_t unsorted = text.find(kUnsorted);
    const std::size_t sorted = text.find(kSorted, unsorted + 1);
    const std::size_t multiplied = text.find(kMultiplied);
    if (OutsideLockedOrder(unsorted, multiplied, sorted))
        return "its " + Quoted(kMultiplied) +
            " line begins between the sort's two lines, and the lock keeps the doublings and "
            "that line wholly before or wholly after the sort's block";

    // The allowed outputs that share the longest beginning with the text
    // are its neighbours in their order.
    const std::string key(text);
    std::size_t common = 0;
    const auto shared = [&](const std::string& output) {
        return static_cast<std::size_t>(
            std::mismatch(key.begin(), key.end(), output.begin(), output.end()).first -
            key.begin());
    };
    const auto after = allowed.lower_bound(key);
    if (after != allowed.end())
        common = shared(*after);
    if (after != allowed.begin())
        common = std::max(common, shared(*std::prev(after)));
    std::vector<std::string> goOn;
    for (const std::string& output : allowed) {
        if (output.compare(0, common, key, 0, common) != 0 || output.size() <= common)
            continue;
        std::string next = output.substr(common, std::min<std::size_t>(12, output.size() - common));
        if (std::find(goOn.begin(), goOn.end(), next) == goOn.end())
            goOn.push_back(next);
    }
    // "after ... "1202" and kStarted and "\n", every output that the
    // lock allows goes on with "\nArray (Mul", and this text with ..."
    std::string because;
    const std::size_t shown = std::min<std::size_t>(common, 30);
    if (common > 0)
        because = "after " + std::string(common > shown ? "... " : "") +
            Quoted(text.substr(common - shown, shown)) + ", ";
    because += "every output that the lock allows goes on with " +
        Quoted(goOn.empty() ? std::string() : goOn.front());
    if (goOn.size() > 1)
        because += " or " + Quoted(goOn[1]);
    if (goOn.size() > 2)
        because += " or another";
    return because + ", and this text with " +
        (common >= text.size()
             ? std::string("nothing more")
             : Quoted(text.substr(common, std::min<std::size_t>(12, text.size() - common))));
}

std::string MarkedLines(const std::string& output)
{
    std::string text;
    for (const std::string& line : Lines(output)) {
        std::string mark;
        const std::string shown = line.empty() ? "(empty line)" : line;
        if (ArrayPrefixes(line) > 1)
            mark = "two workers' array lines in one";
        else if (const auto sorted = FindWholeLine(line + std::string(kLineEnd), kSorted);
                 sorted && Descent(sorted->values))
            mark = "not ascending";
        else if (const auto unsorted = FindWholeLine(line + std::string(kLineEnd), kUnsorted);
                 unsorted && unsorted->values != kInitialValues &&
                 unsorted->values != MultiplyFirstValues())
            mark = "doubled values, doublings under way";
        else if (const auto multiplied = FindWholeLine(line + std::string(kLineEnd), kMultiplied);
                 multiplied && Twice(multiplied->values))
            mark = "a start value twice";
        text += "    " + shown + (mark.empty() ? "" : "    <- " + mark) + "\n";
    }
    return text;
}

}  // namespace racelab::array_lesson
