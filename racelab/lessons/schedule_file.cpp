/*
 * Writes a saved schedule as a small line-based text and reads it back. The text has a program
 * line, a line naming the variant with the lesson's own word, a "first" line naming the thread
 * that starts, and a line of step numbers where the scheduler switches. FormatSchedule writes bare
 * step numbers when the lesson has two threads, and step-and-thread pairs under "switches" when it
 * has more. ParseSchedule first finds the program line, because checking every other line needs
 * that program's lesson. It then checks the lines in order and stops at the first problem, which
 * it reports in `problem` with the line's number.
 */
#include "lessons/schedule_file.h"

#include <cctype>
#include <vector>

namespace racelab {

namespace {

std::vector<std::string> Words(std::string_view line)
{
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < line.size()) {
        // Runs of whitespace of any length are skipped, so "  first   producer " gives the two
        // words "first" and "producer"; the unsigned char cast keeps isspace defined for bytes
        // above 127.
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
    // Only one to four plain digits pass, so signs, blanks and empty words fail, and the value, at
    // most 9999, always fits stoul without throwing.
    if (word.empty() || word.size() > 4 ||
        word.find_first_not_of("0123456789") != std::string::npos)
        return false;
    number = static_cast<std::uint32_t>(std::stoul(word));
    return true;
}

// The thread of that name among the lesson's, or none.
std::optional<ThreadId> ThreadNamed(const Lesson& lesson, std::string_view name)
{
    for (std::size_t i = 0; i < lesson.Threads().size(); ++i)
        if (lesson.Threads()[i].name == name)
            return static_cast<ThreadId>(i);
    return std::nullopt;
}

// The threads' names between bars: "first|second".
std::string Alternatives(const Lesson& lesson)
{
    std::string names;
    for (const ThreadInfo& thread : lesson.Threads()) {
        if (!names.empty())
            names += '|';
        names += thread.name;
    }
    return names;
}

// The lines as the reader finds them, each with its number.
struct Line {
    // Counted from 1 over every line, blank and comment lines included, so a problem's line number
    // matches the file.
    std::size_t number = 0;
    std::vector<std::string> words;
};

}  // namespace

std::string FormatSchedule(const SavedSchedule& saved)
{
    const ProgramOf program = FindProgram(saved.program);
    const Lesson& lesson = *program.lesson;
    // Both lookups are dereferenced as they are: saved must name a program and variant that
    // FindProgram and VariantFor know.
    const Variant& variant = *VariantFor(program, saved.variant);
    std::string text = "# racelab schedule: racelab explain --schedule FILE tells it\n";
    text += "program " + saved.program + "\n";
    text += std::string(lesson.Words().variantLine) + " " + std::string(variant.name) + "\n";
    text += "first " + std::string(lesson.ThreadName(saved.schedule.first)) + "\n";
    // With two threads each switch's target follows from who runs, so only the step is written:
    // switches at 3 and 7 give "preemptions 3 7"; with more threads they give, for example,
    // "switches 3 consumer 7 producer".
    const bool named = lesson.Threads().size() > 2;
    text += named ? "switches" : "preemptions";
    for (const Switch& at : saved.schedule.switches) {
        text += ' ';
        text += std::to_string(at.step);
        if (named) {
            text += ' ';
            text += lesson.ThreadName(at.to);
        }
    }
    text += '\n';
    return text;
}

SavedSchedule ParseSchedule(std::string_view text, std::string& problem)
{
    SavedSchedule saved;
    problem.clear();
    std::vector<Line> lines;
    std::size_t number = 0;
    for (std::size_t start = 0; start < text.size();) {
        // find gives npos on a last line without a newline; min clamps it to the text's end, and
        // start then passes the end, which ends the loop.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        Line line{++number, Words(text.substr(start, end - start))};
        start = end + 1;
        // A comment is a line whose first word starts with "#"; a "#" later in a line is kept as a
        // word.
        if (line.words.empty() || line.words[0].starts_with("#"))
            continue;
        // The program is taken in this first pass because the checks below need its lesson; if
        // several program lines appear, the last one counts.
        if (line.words[0] == "program" && line.words.size() == 2)
            saved.program = line.words[1];
        lines.push_back(std::move(line));
    }
    const ProgramOf program = FindProgram(saved.program);
    if (program.lesson == nullptr) {
        problem = "it names no program of the suite: " + NotAProgram(saved.program);
        return saved;
    }
    const Lesson& lesson = *program.lesson;
    const std::string variantLine(lesson.Words().variantLine);
    bool hasFirst = false;
    for (const Line& line : lines) {
        // Only the first problem is reported; later lines are not checked.
        if (!problem.empty())
            break;
        const auto& words = line.words;
        const std::string where = "line " + std::to_string(line.number) + " ";
        if (words[0] == "program" && words.size() == 2) {
            continue;
        } else if (words[0] == variantLine && words.size() == 2 &&
                   lesson.FindVariant(words[1]) != nullptr) {
            saved.variant = words[1];
        } else if (words[0] == "first" && words.size() == 2 &&
                   ThreadNamed(lesson, words[1]).has_value()) {
            saved.schedule.first = *ThreadNamed(lesson, words[1]);
            hasFirst = true;
        } else if (words[0] == "preemptions" || words[0] == "switches") {
            // With two threads a switch goes to the other; with more, each
            // step is followed by the thread's name.
            const bool named = words[0] == "switches";
            const std::size_t stride = named ? 2 : 1;
            // Steps must rise across all such lines, because each is compared with the last switch
            // kept: "preemptions 3 3" fails at the second 3, and "switches 3 producer 7" fails at
            // 7 because no name follows it.
            for (std::size_t i = 1; i < words.size() && problem.empty(); i += stride) {
                std::uint32_t step = 0;
                if (!StepNumber(words[i], step) ||
                    (!saved.schedule.switches.empty() &&
                     step <= saved.schedule.switches.back().step))
                    problem = where + "needs step numbers in rising order, and " + words[i] +
                        " is not the next";
                else if (named && (i + 1 >= words.size() || !ThreadNamed(lesson, words[i + 1])))
                    problem = where + "names after step " + words[i] + " no worker (" +
                        Alternatives(lesson) + ")";
                else
                    saved.schedule.switches.push_back(
                        {step, named ? *ThreadNamed(lesson, words[i + 1]) : ThreadId{0}, true});
            }
        } else {
            problem = where + "is neither \"program ";
            problem += ProgramNames("|", "|");
            problem += "\", \"" + variantLine + " NAME\", \"first ";
            problem += Alternatives(lesson);
            problem += "\" nor \"preemptions N ...\"";
        }
    }
    // A missing first line is reported only when no other problem came before it.
    if (problem.empty() && !hasFirst) {
        problem = "it names no worker to go first (";
        for (std::size_t i = 0; i < lesson.Threads().size(); ++i) {
            problem += i == 0 ? "" : " or ";
            problem += "\"first " + std::string(lesson.ThreadName(static_cast<ThreadId>(i))) + "\"";
        }
        problem += ")";
    }
    // With two threads each switch goes to the other thread than the one
    // that runs, which follows from who runs first.
    if (problem.empty() && lesson.Threads().size() == 2) {
        ThreadId running = saved.schedule.first;
        for (Switch& at : saved.schedule.switches) {
            at.to = static_cast<ThreadId>(1 - running);
            running = at.to;
        }
    }
    return saved;
}

}  // namespace racelab
