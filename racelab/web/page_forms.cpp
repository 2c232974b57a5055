#include "web/page_forms.h"

#include <algorithm>
#include <string>
#include <vector>

#include "execution/schedule_file.h"

namespace racelab {

namespace {

const char* ColourName(Colour colour)
{
    switch (colour) {
    case Colour::Plain:
        return "plain";
    case Colour::Sort:
        return "sort";
    case Colour::Multiply:
        return "multiply";
    case Colour::Marked:
        return "marked";
    case Colour::Damage:
        return "damage";
    case Colour::Lock:
        return "lock";
    case Colour::Dim:
        return "dim";
    case Colour::Title:
        return "title";
    }
    return "plain";
}

nlohmann::json Runs(const ScreenLine& line)
{
    std::vector<Span> spans = line.spans;
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.begin < b.begin; });
    nlohmann::json runs = nlohmann::json::array();
    const auto add = [&](std::size_t begin, std::size_t end, Colour colour) {
        if (begin < end)
            runs.push_back({ColourName(colour), line.text.substr(begin, end - begin)});
    };
    std::size_t at = 0;
    for (const Span& span : spans) {
        // A span that overlaps the one before it keeps only what is left.
        const std::size_t begin = std::max(span.begin, at);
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

nlohmann::json LockLessonsJson(const LockLessons& told)
{
    nlohmann::json rows = nlohmann::json::array();
    for (const LockLessons::Row& row : told.rows)
        rows.push_back({{"placement", row.placement},
                        {"line", row.line},
                        {"lesson", row.lesson},
                        {"broken", row.broken},
                        {"fewest",
                         {{"searched", row.fewest.searched},
                          {"complete", row.fewest.complete},
                          {"kinds", row.fewest.fewest}}}});
    return {
        {"intro", told.intro}, {"header", told.header}, {"rows", rows}, {"legend", told.legend}};
}

std::optional<FewestPreemptions> FewestOfPlacement(const nlohmann::json& lessons,
                                                   std::string_view placement)
{
    for (const nlohmann::json& row : lessons.at("rows")) {
        if (row.at("placement").get<std::string>() != placement)
            continue;
        const nlohmann::json& fewest = row.at("fewest");
        FewestPreemptions known;
        known.searched = fewest.at("searched").get<int>();
        known.complete = fewest.at("complete").get<bool>();
        known.fewest = fewest.at("kinds").get<std::array<int, kDamageKinds>>();
        return known;
    }
    return std::nullopt;
}

nlohmann::json KeyGroups(std::string_view keyLine)
{
    // Groups stand two blanks apart; a group is its keys, one character
    // each and parted by '/', then a blank and what they do.
    nlohmann::json groups = nlohmann::json::array();
    std::size_t at = 0;
    while (at < keyLine.size()) {
        std::size_t end = keyLine.find("  ", at);
        if (end == std::string_view::npos)
            end = keyLine.size();
        const std::string_view group = keyLine.substr(at, end - at);
        const std::size_t blank = std::min(group.find(' '), group.size());
        nlohmann::json keys = nlohmann::json::array();
        for (std::size_t i = 0; i < blank; i += 2)
            keys.push_back(std::string(1, group[i]));
        const std::string_view does = blank < group.size() ? group.substr(blank + 1) : "";
        groups.push_back({{"keys", keys}, {"does", std::string(does)}});
        at = keyLine.find_first_not_of(' ', end);
    }
    return groups;
}

bool IsSavedSchedule(std::string_view text)
{
    const std::string saved = FormatSchedule({});
    const std::string_view heading = std::string_view(saved).substr(0, saved.find(':'));
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start != std::string_view::npos && text.substr(start).starts_with(heading))
        return true;
    std::string problem;
    ParseSchedule(text, problem);
    return problem.empty();
}

}  // namespace racelab
