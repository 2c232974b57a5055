/*
 * Writes a saved schedule as keyword lines and reads such text back, checking it line by line.
 * ParseSchedule splits each line with Words and checks each preemption with StepNumber, filling a
 * SavedSchedule that starts from its defaults. A file may leave out program and lock, but not
 * first.
 */
#include "execution/schedule_file.h"

#include <cctype>
#include <vector>

#include "execution/placements.h"

namespace racelab {

namespace {

// Runs of white space separate words and are dropped, so a trailing "\r" vanishes and a blank line
// gives no words.
std::vector<std::string> Words(std::string_view line)
{
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at])) != 0)
            ++at;
        std::size_t end = at;
        while (end < line.size() && std::isspace(static_cast<unsigned char>(line[end])) == 0)
            ++end;
        if (end > at)
            words.emplace_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

bool StepNumber(const std::string& word, std::uint32_t& number)
{
    // One to four digits only, so stoul cannot throw and a step is at most 9999: "0040" gives 40,
    // while "+5" and "10000" are refused.
    if (word.empty() || word.size() > 4 ||
        word.find_first_not_of("0123456789") != std::string::npos)
        return false;
    number = static_cast<std::uint32_t>(std::stoul(word));
    return true;
}

}  // namespace

std::string FormatSchedule(const SavedSchedule& saved)
{
    std::string text = "# racelab schedule: racelab explain --schedule FILE tells it\n";
    text += "program " + saved.program + "\n";
    text += "lock " + saved.lock + "\n";
    // ParseSchedule reads this back only if WorkerName gives "sort" or "multiply".
    text += std::string("first ") + WorkerName(saved.schedule.first) + "\n";
    // With no preemptions the line is the bare keyword, which parses as an empty list.
    text += "preemptions";
    for (const std::uint32_t step : saved.schedule.preemptions) {
        text += ' ';
        text += std::to_string(step);
    }
    text += '\n';
    return text;
}

SavedSchedule ParseSchedule(std::string_view text, std::string& problem)
{
    SavedSchedule saved;
    problem.clear();
    bool hasFirst = false;
    std::size_t number = 0;
    // Parsing stops at the first problem; the schedule returned then holds whatever the earlier
    // lines set.
    for (std::size_t start = 0; start < text.size() && problem.empty();) {
        // find gives npos on a last line without a newline; min turns that into the text's end.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const auto words = Words(text.substr(start, end - start));
        start = end + 1;
        // Blank and comment lines count too, so the number matches the file's own lines.
        ++number;
        if (words.empty() || words[0].starts_with("#"))
            continue;
        const std::string where = "line " + std::to_string(number) + " ";
        // A repeated program, lock or first line overwrites the earlier value.
        if (words[0] == "program" && words.size() == 2 &&
            (words[1] == "galmee" || words[1] == "mutu")) {
            saved.program = words[1];
        } else if (words[0] == "lock" && words.size() == 2 && FindPlacement(words[1]) != nullptr) {
            saved.lock = words[1];
        } else if (words[0] == "first" && words.size() == 2 &&
                   (words[1] == "sort" || words[1] == "multiply")) {
            saved.schedule.first = words[1] == "sort" ? Worker::Sort : Worker::Multiply;
            hasFirst = true;
        } else if (words[0] == "preemptions") {
            for (std::size_t i = 1; i < words.size() && problem.empty(); ++i) {
                std::uint32_t step = 0;
                // Each step is compared with the last one kept, even across repeated preemptions
                // lines: "40 212" passes, "40 40" fails at the second 40.
                if (!StepNumber(words[i], step) ||
                    (!saved.schedule.preemptions.empty() &&
                     step <= saved.schedule.preemptions.back()))
                    problem = where + "needs step numbers in rising order, and " + words[i] +
                        " is not the next";
                else
                    saved.schedule.preemptions.push_back(step);
            }
        } else {
            problem = where +
                "is neither \"program galmee|mutu\", \"lock NAME\", \"first "
                "sort|multiply\" nor \"preemptions N ...\"";
        }
    }
    if (problem.empty() && !hasFirst)
        problem = "it names no worker to go first (\"first sort\" or \"first multiply\")";
    return saved;
}

}  // namespace racelab
