#include "lessons/array/reading/output_reading.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>

#include "lessons/array/reading/text_form.h"
#include "lessons/array/values.h"
#include "printed_lines.h"
#include "reading/pasted_text.h"
#include "reading/text_encoding.h"

namespace racelab::array_lesson {

namespace {

// The programs' texts that begin a line, without the blank at their end,
// which a copy drops when the line ends there; the first two are what an
// output begins with.
constexpr std::string_view Unblanked(std::string_view prefix)
{
    return prefix.substr(0, prefix.size() - 1);
}
constexpr std::string_view kTexts[] = {Unblanked(prefixes::kUnsorted),
                                       Unblanked(prefixes::kStarted), Unblanked(prefixes::kSorted),
                                       Unblanked(prefixes::kMultiplied)};
constexpr std::size_t kFirstTexts = 2;

// An output's four line ends, and its blanks: two in each of the four
// texts above, and one before each of the 30 values.
using printed::kLines;
constexpr std::size_t kBlanks = std::size_t{4} * 2 + std::size_t{3} * kArraySize;

// The most blanks an output holds before a line end (one worker's text
// ending in a blank, then the other's blank before a value), and in a row
// anywhere (a text's blank, its value's, and the other worker's).
constexpr std::size_t kMostBlanksAtLineEnd = 2;
constexpr std::size_t kMostBlanksAtBreak = 3;

// Bounds on the ways tried, so that reading stays cheap and the search
// has a few hundred texts at most to try.
constexpr std::size_t kMostCandidates = 256;
constexpr std::size_t kMostSteps = 200'000;
constexpr std::size_t kMostRows = 200;

std::string Plural(std::size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

bool IsBlank(std::string_view row)
{
    return row.find_first_not_of(" \t") == std::string_view::npos;
}

// No output holds these: a row with one is a shell's prompt.
bool IsPrompt(std::string_view row)
{
    return row.find_first_of(">$#%") != std::string_view::npos;
}

bool HoldsOutput(std::string_view row)
{
    return std::any_of(std::begin(kTexts), std::end(kTexts), [row](std::string_view text) {
        return row.find(text) != std::string_view::npos;
    });
}

// Whether a row begins with what an output begins with; on a console
// narrower than that text, the row is its start.
bool BeginsOutput(std::string_view row)
{
    constexpr std::size_t kNarrowest = 10;
    return std::any_of(
        std::begin(kTexts), std::begin(kTexts) + kFirstTexts, [row](std::string_view text) {
            return row.starts_with(text) || (row.size() >= kNarrowest && text.starts_with(row));
        });
}

std::string WithoutBlanks(std::string_view text)
{
    std::string kept;
    std::copy_if(text.begin(), text.end(), std::back_inserter(kept),
                 [](char c) { return c != ' '; });
    return kept;
}

// Whether any of the programs' texts stands in the lines, even broken
// over several of them.
bool HoldsAnyOutput(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& line : lines)
        all += WithoutBlanks(line);
    return std::any_of(std::begin(kTexts), std::end(kTexts), [&all](std::string_view text) {
        return all.find(WithoutBlanks(text)) != std::string::npos;
    });
}

struct Row {
    std::string text;
    std::size_t line = 0;  // in the learner's text, from 0
};

// The rows that hold the output, and what stands around them.
struct Region {
    std::vector<Row> rows;
    std::size_t above = 0;
    std::size_t promptsAfter = 0;
    std::size_t blanksAfter = 0;
    bool blankRightAfter = false;  // the row after the output is blank
    bool lastEnded = true;         // the output's last row has its line end
};

Region FindRegion(const std::vector<std::string>& lines, bool textEnded)
{
    // Lines above the output hold none of the programs' texts: a prompt,
    // the command, blank lines.
    auto first = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return BeginsOutput(line) || HoldsOutput(line);
    });
    if (first == lines.end())
        first = std::find_if(lines.begin(), lines.end(),
                             [](const std::string& line) { return !IsBlank(line); });
    Region region;
    region.above = static_cast<std::size_t>(first - lines.begin());
    auto last = lines.end();
    while (last - first > 1 && (IsBlank(*(last - 1)) || IsPrompt(*(last - 1)))) {
        --last;
        ++(IsBlank(*last) ? region.blanksAfter : region.promptsAfter);
    }
    region.blankRightAfter = last != lines.end() && IsBlank(*last);
    region.lastEnded = last != lines.end() || textEnded;
    for (auto line = first; line != last; ++line)
        region.rows.push_back({IsBlank(*line) ? std::string() : *line,
                               static_cast<std::size_t>(line - lines.begin())});
    return region;
}

// One way to read the rows: at each row's end, blanks given back and a
// line end, or a break where the console's width ran out.
struct Way {
    std::vector<std::uint8_t> blanks;
    std::vector<bool> breaks;
    std::size_t breakCount = 0;
    // Breaks where the console dropped the blank that began the next row.
    std::size_t blanksDroppedAtBreaks = 0;
    // Lines that end where a row is full, which a console rather breaks.
    std::size_t fullLinesEnded = 0;
    // Blanks where an output seldom has them (Rarity()).
    std::size_t rareBlanks = 0;
    bool emptyLastLine = false;
    std::size_t width = 0;
};

// The text a way reads, and for each of its chars the learner's line.
std::string Render(const Region& region, const Way& way, std::vector<std::size_t>* lineOf)
{
    std::string text;
    const auto add = [&](std::string_view part, std::size_t line) {
        text += part;
        if (lineOf != nullptr)
            lineOf->insert(lineOf->end(), part.size(), line);
    };
    for (std::size_t i = 0; i < region.rows.size(); ++i) {
        const Row& row = region.rows[i];
        add(row.text, row.line);
        add(std::string(way.blanks[i], ' '), row.line);
        if (!way.breaks[i])
            add(std::string(printed::kLineEnd), row.line);
    }
    if (way.emptyLastLine)
        add(std::string(printed::kLineEnd), region.rows.back().line + 1);
    return text;
}

// Blanks where an output seldom has them: two in a row, or one before a
// line end, but after a text's colon. The blanks given back where the
// output had them make fewer of these than others.
std::size_t Rarity(std::string_view text)
{
    std::size_t rare = 0;
    for (std::size_t at = 2; at < text.size(); ++at)
        if ((text[at] == ' ' || text[at] == '\r') && text[at - 1] == ' ' && text[at - 2] != ':')
            ++rare;
    return rare;
}

// Tries every way to read the region's rows as an output: which row ends
// are breaks, at one width, and where the missing blanks go back.
class WayFinder {
public:
    WayFinder(const Region& region, std::size_t missing) : region_(region), missing_(missing)
    {
        way_.blanks.assign(region.rows.size(), 0);
        way_.breaks.assign(region.rows.size(), false);
    }

    // With no break when width is 0.
    void Find(std::size_t width)
    {
        way_.width = width;
        if (!region_.rows.empty() && complete_)
            Visit(0, 0, missing_, 0);
    }

    bool Complete() const { return complete_; }
    std::vector<std::pair<Way, std::string>>& Found() { return found_; }
    const std::optional<Way>& Closest() const { return closest_; }

    // The more likely ways first: rows that fill the width broken there,
    // blanks given back where an output has them, a width that some broken
    // row fills without a blank dropped at its break, then the fewest
    // changes.
    std::array<std::size_t, 4> Rank(const Way& way) const
    {
        return {way.fullLinesEnded, way.rareBlanks,
                way.breakCount > way.blanksDroppedAtBreaks || way.breakCount == 0 ? 0u : 1u,
                way.breakCount + way.blanksDroppedAtBreaks +
                    (way.emptyLastLine && !region_.blankRightAfter ? 1 : 0)};
    }

private:
    // `carried`: the row began with a blank that the console dropped at
    // the break before it.
    void Visit(std::size_t row, std::size_t lineEnds, std::size_t left, std::size_t carried)
    {
        if (!complete_)
            return;
        if (++steps_ > kMostSteps) {
            complete_ = false;
            return;
        }
        const std::size_t length = carried + region_.rows[row].text.size();
        // A line ends within the console's width; where it fills the
        // width, a console rather breaks it.
        const auto fits = [&](std::size_t blanks) {
            return way_.width == 0 || length + blanks <= way_.width;
        };
        const auto full = [&](std::size_t blanks) {
            return way_.width > 0 && length + blanks == way_.width ? std::size_t{1} : 0;
        };
        if (row + 1 == region_.rows.size()) {
            if (left > kMostBlanksAtLineEnd || !fits(left))
                return;
            way_.blanks[row] = static_cast<std::uint8_t>(left);
            way_.fullLinesEnded += full(left);
            if (lineEnds + 1 == kLines)
                Emit(false);
            if (lineEnds + 2 == kLines)
                Emit(true);
            way_.fullLinesEnded -= full(left);
            way_.blanks[row] = 0;
            return;
        }
        if (lineEnds + 1 < kLines) {
            for (std::size_t k = 0; k <= std::min(kMostBlanksAtLineEnd, left) && fits(k); ++k) {
                way_.blanks[row] = static_cast<std::uint8_t>(k);
                way_.fullLinesEnded += full(k);
                Visit(row + 1, lineEnds + 1, left - k, 0);
                way_.fullLinesEnded -= full(k);
            }
            way_.blanks[row] = 0;
        }
        if (way_.width > 0)
            VisitBreak(row, lineEnds, left, length);
    }

    // A full row broken: its blanks given back make it the width, and one
    // blank more where the console dropped the one that began the next row.
    void VisitBreak(std::size_t row, std::size_t lineEnds, std::size_t left, std::size_t length)
    {
        way_.breaks[row] = true;
        ++way_.breakCount;
        for (std::size_t dropped = 0; dropped <= 1; ++dropped) {
            const std::size_t full = way_.width + dropped;
            if (length > full || full - length > std::min(kMostBlanksAtBreak, left) ||
                (dropped == 1 && full == length))
                continue;
            way_.blanks[row] = static_cast<std::uint8_t>(full - length);
            way_.blanksDroppedAtBreaks += dropped;
            Visit(row + 1, lineEnds, left - (full - length), dropped);
            way_.blanksDroppedAtBreaks -= dropped;
        }
        way_.blanks[row] = 0;
        way_.breaks[row] = false;
        --way_.breakCount;
    }

    void Emit(bool emptyLastLine)
    {
        way_.emptyLastLine = emptyLastLine;
        std::string text = Render(region_, way_, nullptr);
        way_.rareBlanks = Rarity(text);
        if (const auto seen = seen_.find(text); seen != seen_.end()) {
            // The same text read another way: keep the likelier way.
            if (seen->second.has_value() && Rank(way_) < Rank(found_[*seen->second].first))
                found_[*seen->second].first = way_;
            return;
        }
        if (FindFormFault(text)) {
            seen_.emplace(std::move(text), std::nullopt);
            if (!closest_ || Rank(way_) < Rank(*closest_))
                closest_ = way_;
        } else if (found_.size() == kMostCandidates) {
            complete_ = false;
        } else {
            seen_.emplace(text, found_.size());
            found_.emplace_back(way_, std::move(text));
        }
    }

    const Region& region_;
    std::size_t missing_;
    Way way_;
    std::size_t steps_ = 0;
    bool complete_ = true;
    // Each text tried, and its place among those found.
    std::map<std::string, std::optional<std::size_t>> seen_;
    std::vector<std::pair<Way, std::string>> found_;
    std::optional<Way> closest_;
};

// What reading the text as the way does changes, one phrase each.
std::vector<std::string> Changes(const std::string& decoding, const Region& region, const Way& way)
{
    std::vector<std::string> changes;
    if (!decoding.empty())
        changes.push_back(decoding);
    if (region.above > 0)
        changes.push_back("dropped " + Plural(region.above, "line", "lines") + " above the output");
    // An empty last line is the blank row right after the others.
    const std::size_t blanksAfter =
        region.blanksAfter - (way.emptyLastLine && region.blankRightAfter ? 1 : 0);
    if (region.promptsAfter > 0 || blanksAfter > 0) {
        std::string dropped;
        if (region.promptsAfter > 0)
            dropped = Plural(region.promptsAfter, "prompt line", "prompt lines");
        if (blanksAfter > 0)
            dropped +=
                (dropped.empty() ? "" : " and ") + Plural(blanksAfter, "blank line", "blank lines");
        changes.push_back("dropped " + dropped + " after it");
    }
    if (way.breakCount > 0)
        changes.push_back("joined " + Plural(way.breakCount, "line", "lines") +
                          " to the line before, where a console " + std::to_string(way.width) +
                          " columns wide broke it");
    std::size_t atLineEnds = 0;
    std::size_t atBreaks = 0;
    for (std::size_t row = 0; row < way.blanks.size(); ++row)
        (way.breaks[row] ? atBreaks : atLineEnds) += way.blanks[row];
    if (atLineEnds > 0)
        changes.push_back("gave back the " + Plural(atLineEnds, "blank", "blanks") +
                          " that a terminal copy drops at line ends");
    if (atBreaks > 0)
        changes.push_back("gave back the " + Plural(atBreaks, "blank", "blanks") +
                          " lost where the console broke lines");
    if (way.emptyLastLine && !region.blankRightAfter)
        changes.push_back("gave back the empty last line");
    else if (!region.lastEnded)
        changes.push_back("gave the last line its line end");
    return changes;
}

// Why the closest way is no output, and in which of the learner's lines.
void Reason(const Region& region, const Way& way, Reading& reading)
{
    std::vector<std::size_t> lineOf;
    const std::string text = Render(region, way, &lineOf);
    auto fault = FindFormFault(text);
    if (!fault)
        return;
    reading.reason = std::move(fault->why);
    if (fault->at && !lineOf.empty())
        reading.reasonLine = lineOf[std::min(*fault->at, lineOf.size() - 1)];
}

void ReadRegion(const Region& region, const std::string& decoding, Reading& reading)
{
    std::size_t blanks = 0;
    std::size_t widest = 0;
    for (const Row& row : region.rows) {
        blanks += static_cast<std::size_t>(std::count(row.text.begin(), row.text.end(), ' '));
        widest = std::max(widest, row.text.size());
    }
    WayFinder finder(region, blanks < kBlanks ? kBlanks - blanks : 0);
    if (region.rows.size() <= kMostRows) {
        finder.Find(0);
        // No row is wider than the console; a full one, broken, lost up
        // to three blanks at its end, and one more at the break.
        if (region.rows.size() >= kLines)
            for (std::size_t width = widest; width <= widest + kMostBlanksAtBreak + 1; ++width)
                finder.Find(width);
    }
    reading.complete = finder.Complete() && region.rows.size() <= kMostRows;
    auto& found = finder.Found();
    std::stable_sort(found.begin(), found.end(), [&finder](const auto& a, const auto& b) {
        return finder.Rank(a.first) < finder.Rank(b.first);
    });
    for (auto& [way, text] : found)
        reading.candidates.push_back({std::move(text), Changes(decoding, region, way)});
    if (!reading.candidates.empty())
        return;
    Way closest;
    if (finder.Closest()) {
        closest = *finder.Closest();
    } else {
        closest.blanks.assign(region.rows.size(), 0);
        closest.breaks.assign(region.rows.size(), false);
        closest.emptyLastLine = region.rows.size() + 1 == kLines;
    }
    Reason(region, closest, reading);
    reading.reasonChanges = Changes(decoding, region, closest);
}

// The texts that begin lines, without their blanks.
std::array<std::string, std::size(kTexts)> BlanklessTexts()
{
    std::array<std::string, std::size(kTexts)> texts;
    for (std::size_t text = 0; text < texts.size(); ++text)
        texts[text] = WithoutBlanks(kTexts[text]);
    return texts;
}

// Which texts a blankless text holds; the sorted line's prefix not where
// it is part of the unsorted line's.
std::array<bool, std::size(kTexts)> TextsHeld(std::string_view blankless)
{
    static const auto texts = BlanklessTexts();
    std::array<bool, std::size(kTexts)> held{};
    for (std::size_t text = 0; text < texts.size(); ++text)
        for (std::size_t at = blankless.find(texts[text]);
             at != std::string_view::npos && !held[text]; at = blankless.find(texts[text], at + 1))
            held[text] = !(at >= 2 && blankless.substr(at - 2, 2) == "Un" &&
                           texts[text].starts_with("Sortiertes"));
    return held;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The change that a text read with its prefixes' blanks given back tells.
constexpr std::string_view kSpacingLost =
    "the spacing was not kept (each run of blanks made one): gave back the second blank "
    "before each array line's first value, and where the workers' texts meet, read the "
    "blanks as a schedule can print them, which leaves open how many stood there";

// The rows of a text whose blanks a viewer made one: "Array: 345" holds
// two blanks where a worker printed it whole, its text's and its value's.
std::optional<std::string> WithPrefixBlanksBack(std::string_view text)
{
    if (text.find("  ") != std::string_view::npos)
        return std::nullopt;
    std::string given(text);
    bool changed = false;
    for (const std::string_view prefix :
         {prefixes::kUnsorted, prefixes::kSorted, prefixes::kMultiplied})
        for (std::size_t at = given.find(prefix); at != std::string::npos;
             at = given.find(prefix, at + 1)) {
            const std::size_t after = at + prefix.size();
            if (after < given.size() && IsDigit(given[after])) {
                given.insert(after, 1, ' ');
                changed = true;
            }
        }
    if (!changed)
        return std::nullopt;
    return given;
}

// Where a run of the workers' whole texts and values, from the row's
// start, can end in the row (its blanks taken away); with `broken`, the
// row may begin with the end of a text too, as a row that a console broke
// does. `whole` says whether any whole text or value was reached.
std::vector<bool> Reached(std::string_view row, bool broken, bool& whole)
{
    static const auto texts = BlanklessTexts();
    std::vector<bool> reached(row.size() + 1, false);
    reached[0] = true;
    if (broken)
        for (const std::string& text : texts)
            for (std::size_t cut = 1; cut < text.size(); ++cut)
                if (row.starts_with(std::string_view(text).substr(cut)))
                    reached[text.size() - cut] = true;
    whole = false;
    for (std::size_t at = 0; at < row.size(); ++at) {
        if (!reached[at])
            continue;
        std::size_t end = at;
        while (end < row.size() && IsDigit(row[end]))
            ++end;
        if (end > at) {
            reached[end] = true;
            whole = true;
        }
        for (const std::string& text : texts)
            if (row.substr(at).starts_with(text)) {
                reached[at + text.size()] = true;
                whole = true;
            }
    }
    return reached;
}

}  // namespace

bool IsOwnLine(std::string_view line)
{
    static const auto texts = BlanklessTexts();
    const std::string row = WithoutBlanks(line);
    if (row.empty())
        return false;
    // A row that a console broke may begin with the end of a text and end
    // with the start of one; between them, texts and values.
    bool whole = false;
    const std::vector<bool> reached = Reached(row, true, whole);
    // Only pieces of texts: long enough not to be a word of a message.
    constexpr std::size_t kShortestPiece = 6;
    if (reached[row.size()])
        return whole || row.size() >= kShortestPiece;
    for (std::size_t at = 0; at < row.size(); ++at)
        if (reached[at])
            for (const std::string& text : texts)
                if (text.starts_with(std::string_view(row).substr(at)))
                    return whole || row.size() >= kShortestPiece;
    return false;
}

bool IsWholeLine(std::string_view line)
{
    // Each worker prints each of its texts whole, so only a console's break
    // ends a line inside one.
    const std::string row = WithoutBlanks(line);
    bool whole = false;
    return !row.empty() && Reached(row, false, whole)[row.size()];
}

bool OpensLine(std::string_view line)
{
    static const auto texts = BlanklessTexts();
    return std::any_of(texts.begin(), texts.end(),
                       [line](const std::string& text) { return BeginsWithoutBlanks(line, text); });
}

bool BeginsAnotherRun(const std::vector<std::string>& run, std::string_view line)
{
    // A run of more rows than are read is no output anyway: its last rows
    // decide, so that a long text is split in time linear in its length.
    std::string joined;
    for (auto row = run.size() > kMostRows ? run.end() - kMostRows : run.begin(); row != run.end();
         ++row)
        joined += WithoutBlanks(*row);
    const auto before = TextsHeld(joined);
    const auto now = TextsHeld(WithoutBlanks(line));
    for (std::size_t text = 0; text < before.size(); ++text)
        if (before[text] && now[text])
            return true;
    return false;
}

Reading ReadOutput(std::string_view bytes)
{
    CopyRead copy = ReadCopy(bytes);
    Reading& reading = copy.reading;
    if (reading.kind != Reading::Kind::Text)
        return reading;
    const DecodedText& decoded = copy.decoded;
    const std::vector<std::string>& lines = copy.read.lines;
    const bool lastEnded = copy.read.lastEnded;
    if (!HoldsAnyOutput(lines)) {
        reading.kind = Reading::Kind::NoOutput;
        return reading;
    }
    const Region region = FindRegion(lines, lastEnded);
    ReadRegion(region, decoded.change, reading);
    // A viewer may have made every run of blanks one: then the array
    // lines' prefixes stand with one blank before their values, which
    // hardly any output has. Read first with the prefixes' blanks given
    // back; the readings as the text stands come after, and neither is
    // all there is, since how many blanks stood where the workers' texts
    // meet is lost.
    Region spaced = region;
    bool respaced = false;
    for (Row& row : spaced.rows)
        if (auto given = WithPrefixBlanksBack(row.text)) {
            row.text = std::move(*given);
            respaced = true;
        }
    if (!respaced || std::any_of(region.rows.begin(), region.rows.end(), [](const Row& row) {
            return row.text.find("  ") != std::string::npos;
        }))
        return reading;
    Reading again;
    ReadRegion(spaced, decoded.change, again);
    reading.complete = false;
    reading.incomplete = "the spacing was not kept";
    // Where the workers' lines mix, a blank of one and a blank of the other
    // stand together too: one more blank at each place in turn.
    for (std::size_t row = 0; row < spaced.rows.size() && again.candidates.size() < kMostCandidates;
         ++row)
        for (std::size_t at = spaced.rows[row].text.find(' '); at != std::string::npos;
             at = spaced.rows[row].text.find(' ', at + 2)) {
            Region wider = spaced;
            wider.rows[row].text.insert(at, 1, ' ');
            Reading widened;
            ReadRegion(wider, decoded.change, widened);
            for (ReadText& candidate : widened.candidates)
                if (again.candidates.size() < kMostCandidates)
                    again.candidates.push_back(std::move(candidate));
        }
    if (again.candidates.empty())
        return reading;
    for (ReadText& candidate : again.candidates)
        candidate.changes.emplace_back(kSpacingLost);
    again.candidates.insert(again.candidates.end(),
                            std::make_move_iterator(reading.candidates.begin()),
                            std::make_move_iterator(reading.candidates.end()));
    reading.candidates = std::move(again.candidates);
    reading.reason.clear();
    reading.reasonLine.reset();
    reading.reasonChanges.clear();
    return reading;
}

}  // namespace racelab::array_lesson
