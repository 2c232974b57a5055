/*
 * Turns what racelab composed into the JSON the page reads: screen lines become runs of one colour
 * each, and the palette, key groups, lock lessons and class checks become arrays and objects.
 * FewestOfVariant reads the lock lessons' rows back into FewestPreemptions, and IsSavedSchedule
 * tells a saved schedule from other text by its heading or by parsing it whole.
 */
#include "web/page_forms.h"

#include <algorithm>
#include <string>
#include <vector>

#include "lessons/schedule_file.h"
#include "views/palette.h"

namespace racelab {

namespace {

nlohmann::json Runs(const ScreenLine& line)
{
    std::vector<Span> spans = line.spans;
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.begin < b.begin; });
    nlohmann::json runs = nlohmann::json::array();
    const auto add = [&](std::size_t begin, std::size_t end, Colour colour) {
        // Empty pieces are left out, so spans that touch produce no empty plain run between them.
        if (begin < end)
            runs.push_back({ShadeOf(colour).name, line.text.substr(begin, end - begin)});
    };
    std::size_t at = 0;
    // `at` is the end of what has been emitted so far. Example: text "abcdef" with spans [1,3) red
    // and [2,5) blue gives "a" plain, "bc" red, then the blue span starts at 3 and gives "de", and
    // "f" goes out plain.
    for (const Span& span : spans) {
        // A span that overlaps the one before it keeps only what is left.
        const std::size_t begin = std::max(span.begin, at);
        // A span running past the text is clipped to its end; one wholly past it or wholly covered
        // by earlier spans is skipped.
        const std::size_t end = std::min(span.end, line.text.size());
        if (begin >= end)
            continue;
        add(at, begin, Colour::Plain);
        add(begin, end, span.colour);
        at = end;
    }
    add(at, line.text.size(), Colour::Plain);
    return runs;
}

}  // namespace

nlohmann::json ScreenJson(const Screen& screen)
{
    nlohmann::json lines = nlohmann::json::array();
    for (const ScreenLine& line : screen)
        lines.push_back(Runs(line));
    return lines;
}

nlohmann::json PaletteJson()
{
    nlohmann::json palette = nlohmann::json::array();
    for (int c = 0; c < kColours; ++c) {
        const Shade& shade = ShadeOf(static_cast<Colour>(c));
        // Reversed shades are shown as white text on their fill; the others use their screen
        // colour with no background.
        palette.push_back({{"name", shade.name},
                           {"colour", shade.reverse ? "#ffffff" : shade.screen},
                           {"bold", shade.bold},
                           {"background", shade.reverse ? shade.fill : ""}});
    }
    return palette;
}

nlohmann::json KeysJson(const std::vector<KeyGroup>& keys)
{
    nlohmann::json groups = nlohmann::json::array();
    for (const KeyGroup& group : keys) {
        nlohmann::json each = nlohmann::json::array();
        for (const char key : group.keys)
            each.push_back(std::string(1, key));
        groups.push_back({{"keys", each}, {"does", group.does}});
    }
    return groups;
}

nlohmann::json LockLessonsJson(const LockLessons& told, std::size_t kinds)
{
    nlohmann::json rows = nlohmann::json::array();
    // Only the first `kinds` entries of each row's fewest array are kept, so `kinds` must not
    // exceed that array's size.
    for (const LockLessons::Row& row : told.rows)
        rows.push_back({{"variant", row.variant},
                        {"line", row.line},
                        {"lesson", row.lesson},
                        {"broken", row.broken},
                        {"fewest",
                         {{"searched", row.fewest.searched},
                          {"complete", row.fewest.complete},
                          {"kinds",
                           std::vector<int>(row.fewest.fewest.begin(),
                                            row.fewest.fewest.begin() +
                                                static_cast<std::ptrdiff_t>(kinds))}}}});
    return {
        {"intro", told.intro}, {"header", told.header}, {"rows", rows}, {"legend", told.legend}};
}

std::optional<FewestPreemptions> FewestOfVariant(const nlohmann::json& lessons,
                                                 std::string_view variant)
{
    // The first row whose variant matches is taken; at() throws when rows, variant or a fewest
    // field is missing.
    for (const nlohmann::json& row : lessons.at("rows")) {
        if (row.at("variant").get<std::string>() != variant)
            continue;
        const nlohmann::json& fewest = row.at("fewest");
        FewestPreemptions known;
        known.searched = fewest.at("searched").get<int>();
        known.complete = fewest.at("complete").get<bool>();
        // Entries the JSON does not supply stay -1, and entries beyond the array's size are
        // ignored.
        known.fewest.fill(-1);
        const auto kinds = fewest.at("kinds").get<std::vector<int>>();
        std::copy_n(kinds.begin(), std::min(kinds.size(), known.fewest.size()),
                    known.fewest.begin());
        return known;
    }
    return std::nullopt;
}

bool IsSavedSchedule(std::string_view text)
{
    // The heading is what FormatSchedule writes for an empty schedule, up to its first colon, so
    // it follows that format; leading whitespace in the text is skipped before comparing.
    const std::string saved = FormatSchedule({});
    const std::string_view heading = std::string_view(saved).substr(0, saved.find(':'));
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start != std::string_view::npos && text.substr(start).starts_with(heading))
        return true;
    // Failing the heading, the whole text is parsed, and it counts as a schedule only when parsing
    // reports no problem.
    std::string problem;
    ParseSchedule(text, problem);
    return problem.empty();
}

nlohmann::json CheckJson(const ClassCheck& check)
{
    nlohmann::json rows = nlohmann::json::array();
    for (const CheckedReceipt& checked : check.receipts) {
        const Receipt& receipt = checked.read.receipt;
        rows.push_back({{"line", checked.line},
                        {"name", receipt.name},
                        {"lesson", receipt.lesson},
                        {"program", receipt.program},
                        {"variant", receipt.variant},
                        {"challenge", receipt.challenge},
                        {"result", ResultName(checked.result)},
                        {"why", checked.why},
                        {"preemptions", checked.preemptions},
                        {"fewest", FewestText(checked)},
                        {"sameAs", SameAsText(check, checked, 2)},
                        {"same", checked.sameAs},
                        {"receipt", checked.text}});
    }
    return {{"summary", check.Summary()}, {"won", check.won}, {"notWon", check.notWon},
            {"rejected", check.rejected}, {"rows", rows},     {"csv", ClassCsv(check)}};
}

}  // namespace racelab
