/*
 * Checks whether a text's form allows any schedule to print it, and searches schedules breadth
 * first by preemption count for one that does. Unprintable erases each prefix and line end and
 * requires the remaining digits and blanks to be values. FindSchedule runs each schedule of a
 * level and records the switch points the run reports. It then extends the schedule by one of
 * those points for the next level, stopping at the run limit.
 */
#include "search/search.h"

#include <algorithm>
#include <vector>

namespace racelab {

namespace {

bool IsValue(const std::string& digits)
{
    // Ten digits is the most a 32-bit value needs, which also keeps stoull from overflowing. A
    // leading zero is rejected because printed numbers have none.
    if (digits.empty() || digits.size() > 10 || (digits.size() > 1 && digits[0] == '0'))
        return false;
    const unsigned long long value = std::stoull(digits);
    return value <= 0xFFFFFFFFull && IsPossibleValue(static_cast<std::uint32_t>(value));
}

}  // namespace

std::size_t Occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    // Moving on by one rather than by part's size counts overlapping matches, e.g. "aa" twice in
    // "aaa".
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

std::optional<std::string> Unprintable(const std::string& text)
{
    std::string rest = text;
    for (const std::string prefix : {"Unsortiertes Array: ", "Sortiertes Array: ",
                                     "Array (Multiply): ", "MultiplyThread gestartet: "}) {
        if (Occurrences(rest, prefix) != 1)
            return "it does not hold \"" + prefix + "\" exactly once";
        // Each prefix is erased once found, so later counts and the value check see only what
        // remains.
        rest.erase(rest.find(prefix), prefix.size());
    }
    if (Occurrences(rest, "\r\n") != 4)
        return std::string("it does not hold exactly four line ends");
    std::string values;
    for (std::size_t at = 0; at < rest.size(); ++at) {
        // Line ends are skipped, not replaced, so digits on either side of an erased prefix and
        // line end can run together.
        if (rest.compare(at, 2, "\r\n") == 0)
            ++at;
        else
            values += rest[at];
    }
    if (values.find_first_not_of("0123456789 ") != std::string::npos)
        return std::string("it holds text that none of the workers prints");
    if (Occurrences(values, " ") != 30)
        return std::string("it does not hold the 30 blanks that come before the 30 values");
    for (std::size_t at = values.find_first_not_of(' '); at != std::string::npos;) {
        const std::size_t end = std::min(values.find(' ', at), values.size());
        const std::string run = values.substr(at, end - at);
        bool made = IsValue(run);
        // One worker's value can land between the other's blank and value, so every cut of the run
        // into two values is tried. For "8123", the cuts tried are 8|123, 81|23 and 812|3.
        for (std::size_t cut = 1; cut < run.size() && !made; ++cut)
            made = IsValue(run.substr(0, cut)) && IsValue(run.substr(cut));
        if (!made)
            return run +
                " is neither a value that doublings of the initial values make nor two of them";
        at = values.find_first_not_of(' ', end);
    }
    return std::nullopt;
}

SearchResult FindSchedule(const Bodies& bodies, const std::string& text, const SearchLimits& limits)
{
    SearchResult result;
    Execution execution(bodies);
    Outcome outcome;
    std::vector<std::uint32_t> points;
    RunOptions options;
    options.target = &text;

    // Level k holds schedules with k preemptions, starting from each worker running first with
    // none.
    std::vector<Schedule> level{{Worker::Sort, {}}, {Worker::Multiply, {}}};
    for (int k = 0; !level.empty(); ++k) {
        const bool mayAddOne = k < limits.maxPreemptions;
        // Switch points are collected only while one more preemption is allowed; at the last
        // level, null asks for none.
        options.switchPoints = mayAddOne ? &points : nullptr;
        std::vector<Schedule> next;
        for (const Schedule& schedule : level) {
            if (result.runs == limits.maxRuns) {
                result.limitReached = true;
                return result;
            }
            points.clear();
            execution.Run(schedule, options, outcome);
            ++result.runs;
            // leftTarget marks a run that was cut off once its output stopped matching, so only a
            // run that stayed on the text and printed all of it counts.
            if (!outcome.leftTarget && outcome.output == text) {
                result.schedule = schedule;
                return result;
            }
            // At the last level, a run that could have been preempted further means schedules past
            // the bound went unvisited.
            if (!mayAddOne && outcome.couldPreemptMore)
                result.limitReached = true;
            for (const std::uint32_t point : points) {
                // More schedules than may still be run need not be kept.
                if (result.runs + next.size() >= limits.maxRuns) {
                    result.limitReached = true;
                    break;
                }
                next.push_back(schedule);
                next.back().preemptions.push_back(point);
            }
        }
        result.preemptionsSearched = k;
        level = std::move(next);
    }
    // Set only when no limit cut anything, so every schedule was run and none printed the text.
    result.exhausted = !result.limitReached;
    return result;
}

std::string WithProgramLineEnds(std::string text)
{
    // A text with any carriage return is left as it is; otherwise each line feed gets a carriage
    // return before it.
    if (text.find('\r') != std::string::npos)
        return text;
    std::string converted;
    for (const char c : text) {
        if (c == '\n')
            converted += '\r';
        converted += c;
    }
    return converted;
}

}  // namespace racelab
