// Whatever a learner hands explain, built from outputs that the real
// programs printed at a pseudo-terminal (tests/pasted/): each form of copy,
// alone and combined, must get the same schedules, run by run, as the bare
// outputs it holds; and what holds no output, or one that no schedule
// prints, gets exactly that said.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "execution/execution.h"
#include "lessons/catalogue.h"
#include "lessons/pasted_reading.h"
#include "tell/explanation.h"

namespace racelab {
namespace {

std::string Fixture(const std::string& name)
{
    std::ifstream file(std::string(PASTED_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(file.good()) << "cannot read the fixture " << name;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The outputs of a file that holds several, each followed by a line "#".
std::vector<std::string> Outputs(const std::string& name)
{
    const std::string all = Fixture(name);
    std::vector<std::string> outputs;
    for (std::size_t start = 0, end; (end = all.find("#\r\n", start)) != std::string::npos;
         start = end + 3)
        outputs.push_back(all.substr(start, end - start));
    return outputs;
}

std::vector<std::string> Lines(const std::string& output)
{
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = output.find("\r\n", start)) != std::string::npos;
         start = end + 2)
        lines.push_back(output.substr(start, end - start));
    return lines;
}

// The lines, each ended by "\n".
std::string LinesText(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// Each output's lines through `line`, each ended by `end`.
std::string EachLine(const std::vector<std::string>& outputs,
                     const std::function<std::string(const std::string&)>& line,
                     const std::string& end = "\n")
{
    std::string text;
    for (const std::string& output : outputs)
        for (const std::string& row : Lines(output))
            text += line(row) + end;
    return text;
}

std::string Same(const std::string& line)
{
    return line;
}

// A console keeps no blanks at the ends of its rows.
std::string CopiedFromConsole(const std::string& line)
{
    return line.substr(0, line.find_last_not_of(' ') + 1);
}

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// The output of the one run that a terminal logger recorded, between its
// header and its footer; the terminal ended each line CR CR LF.
std::string OutputOfLog(const std::string& name)
{
    const std::string log = Replaced(Fixture(name), "\r\r\n", "\r\n");
    const std::size_t first = log.find('\n') + 1;
    return log.substr(first, log.find("\n\nScript done") + 1 - first);
}

// Every run of blanks made one, as a viewer that collapses them shows it.
std::string Collapsed(const std::string& line)
{
    std::string text;
    for (const char c : line)
        if (c != ' ' || text.empty() || text.back() != ' ')
            text += c;
    return text;
}

std::string Utf16(const std::string& text, bool bigEndian)
{
    std::string bytes;
    for (const char c : text) {
        const std::string unit{c, '\0'};
        bytes += bigEndian ? std::string{'\0', c} : unit;
    }
    return bytes;
}

// Each output's lines, its first with a learner's words before it and a
// remark after it on the same line.
std::string WordsOnFirstLines(const std::vector<std::string>& outputs, const std::string& before,
                              const std::string& after)
{
    std::string text;
    for (const std::string& output : outputs) {
        std::vector<std::string> lines = Lines(output);
        lines.front().insert(0, before);
        lines.front() += after;
        text += LinesText(lines);
    }
    return text;
}

// A text of the form, for the outputs of `program`.
using Form = std::function<std::string(const std::vector<std::string>&, const std::string&)>;

std::string WithPrompts(const std::vector<std::string>& outputs, const std::string& prompt,
                        const std::string& command, const std::string& end,
                        const std::function<std::string(const std::string&)>& line)
{
    std::string text;
    for (const std::string& output : outputs) {
        text += prompt;
        text += command;
        text += end;
        text += EachLine({output}, line, end);
    }
    return text + prompt;
}

// What a terminal logger records of a bash session: its header, a
// coloured prompt that sets the window's title and turns bracketed paste
// on and off, each line ended CR CR LF by the terminal, and its footer. The
// prompt's bytes are those of tests/pasted/galmee-session.log.
std::string Logged(const std::vector<std::string>& outputs, const std::string& program)
{
    const std::string prompt =
        "\x1b[?2004h\x1b]0;lea@host: ~/threads\a\x1b[01;32mlea@host\x1b[00m:\x1b[01;34m~/"
        "threads\x1b[00m$ ";
    std::string text = "Script started on 2026-12-13 18:21:40+00:00 [COMMAND=\"bash -i\" "
                       "<not executed on terminal>]\n";
    for (const std::string& output : outputs) {
        text += prompt;
        text += "./" + program;
        text += "\r\n\x1b[?2004l\r";
        text += Replaced(output, "\r\n", "\r\r\n");
    }
    return text + prompt +
        "exit\r\n\x1b[?2004l\rexit\r\n\nScript done on 2026-12-13 "
        "18:21:46+00:00 [COMMAND_EXIT_CODE=\"0\"]\n";
}

std::string Fenced(const std::string& text, const std::string& language)
{
    return "Here is what I got:\n\n```" + language + "\n" + text + "```\n\nWhy is it different?\n";
}

std::string Quoted(const std::string& text, const std::string& marker)
{
    std::string quoted = "On Monday, Lea wrote:\n";
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        quoted += marker + text.substr(start, end - start) + "\n";
        start = end + 1;
    }
    return quoted;
}

std::string Cmd(const std::vector<std::string>& outputs, const std::string& program)
{
    return WithPrompts(outputs, "C:\\Users\\lea\\threads>", program + ".exe", "\r\n",
                       CopiedFromConsole) +
        "\r\n";
}

std::string PowerShell(const std::vector<std::string>& outputs, const std::string& program)
{
    return WithPrompts(outputs, "PS C:\\Users\\lea\\threads> ", ".\\" + program + ".exe", "\r\n",
                       CopiedFromConsole);
}

std::string Posix(const std::vector<std::string>& outputs, const std::string& program)
{
    return WithPrompts(outputs, "lea@host:~/threads$ ", "./" + program, "\n", Same);
}

const struct {
    const char* name;
    Form form;
} kForms[] = {
    {"the bare output, as saved",
     [](const auto& outputs, const auto&) { return EachLine(outputs, Same, "\r\n"); }},
    {"words around a code fence with a language",
     [](const auto& outputs, const auto&) { return Fenced(EachLine(outputs, Same), "text"); }},
    {"a code fence without a language",
     [](const auto& outputs, const auto&) { return Fenced(EachLine(outputs, Same), ""); }},
    {"a forum's code block, indented by 4 blanks",
     [](const auto& outputs, const auto&) {
         return "My output:\n\n" +
             EachLine(outputs, [](const std::string& line) { return "    " + line; }) +
             "\nThanks!\n";
     }},
    {"a code block indented by a tab",
     [](const auto& outputs, const auto&) {
         return EachLine(outputs, [](const std::string& line) { return "\t" + line; });
     }},
    {"a mail reply's quote markers",
     [](const auto& outputs, const auto&) { return Quoted(EachLine(outputs, Same), "> "); }},
    {"two levels of quote markers",
     [](const auto& outputs, const auto&) { return Quoted(EachLine(outputs, Same), "> > "); }},
    {"a terminal logger's session", Logged},
    {"cmd", Cmd},
    {"PowerShell", PowerShell},
    {"a POSIX shell", Posix},
    {"one run after another, nothing between them",
     [](const auto& outputs, const auto&) { return EachLine(outputs, Same); }},
    {"a loop that echoes an empty line after each run",
     [](const auto& outputs, const auto& program) {
         std::string text = "$ for i in 1 2 3; do ./" + program + "; echo; done\n";
         for (const std::string& output : outputs)
             text += EachLine({output}, Same) + "\n";
         return text + "$ ";
     }},
    {"no-break spaces for blanks",
     [](const auto& outputs, const auto&) {
         return EachLine(outputs, [](const auto& line) { return Replaced(line, " ", "\xC2\xA0"); });
     }},
    {"every run of blanks made one",
     [](const auto& outputs, const auto&) { return EachLine(outputs, Collapsed); }},
    {"a tab for every run of blanks",
     [](const auto& outputs, const auto&) {
         return EachLine(outputs,
                         [](const auto& line) { return Replaced(Collapsed(line), " ", "\t"); });
     }},
    {"UTF-16LE without a byte-order mark, from a POSIX shell",
     [](const auto& outputs, const auto& program) {
         return Utf16(Posix(outputs, program), false);
     }},
    {"UTF-16BE without a byte-order mark",
     [](const auto& outputs, const auto&) { return Utf16(EachLine(outputs, Same, "\r\n"), true); }},
    {"code page 1252, with umlauts around",
     [](const auto& outputs, const auto&) {
         return "Gr\xFC\xDF"
                "e, hier ist meine Ausgabe:\r\n" +
             EachLine(outputs, Same, "\r\n") + "Sch\xF6nen Tag!\r\n";
     }},
    {"a fenced copy of cmd runs",
     [](const auto& outputs, const auto& program) { return Fenced(Cmd(outputs, program), ""); }},
    {"a quoted terminal log",
     [](const auto& outputs, const auto& program) {
         return Quoted(Logged(outputs, program), "> ");
     }},
    {"a forum's code block of no-break spaces",
     [](const auto& outputs, const auto&) {
         return EachLine(outputs,
                         [](const auto& line) { return Replaced("    " + line, " ", "\xC2\xA0"); });
     }},
    {"words before each run's first line and a remark after it",
     [](const auto& outputs, const auto&) {
         return WordsOnFirstLines(outputs, "my output: ", "   (weird!)");
     }},
    {"a reply with words before each run's first line",
     [](const auto& outputs, const auto&) {
         return Quoted(WordsOnFirstLines(outputs, "here it is: ", ""), "> ");
     }},
    {"UTF-16LE without a mark, of a PowerShell session in a fence",
     [](const auto& outputs, const auto& program) {
         return Utf16(Fenced(PowerShell(outputs, program), "powershell"), false);
     }},
};

std::vector<std::string> Schedules(const std::string& told)
{
    std::vector<std::string> schedules;
    for (std::size_t at = 0; (at = told.find("\nSchedule: ", at)) != std::string::npos; ++at)
        schedules.push_back(told.substr(at + 1, told.find('\n', at + 1) - at - 1));
    return schedules;
}

bool EndsWithLine(const std::string& told, std::string_view line)
{
    std::string last(line);
    last += '\n';
    return told.ends_with(last) && told.size() > last.size() &&
        told[told.size() - last.size() - 1] == '\n';
}

Explanation Explain(std::string_view program, const std::string& bytes)
{
    const ProgramOf found = FindProgram(program);
    return ExplainOutput(*found.lesson, program, *found.variant, bytes, "the copy");
}

struct Runs {
    const char* name;
    const char* program;
    std::vector<std::string> outputs;
    // The last line told for several runs.
    const char* summary;
};

std::vector<Runs> RunsToRead()
{
    const std::string racy1 = Fixture("galmee-racy-1.txt");
    const std::string racy2 = Fixture("galmee-racy-2.txt");
    const std::string locked = Fixture("galmee-locked.txt");
    const std::vector<std::string> kreuz = Outputs("kreuz-session-outputs.txt");
    const std::string fallsOutput = OutputOfLog("falls-script.log");
    return {
        {"galmee, racy", "galmee", {racy1}, ""},
        {"galmee, racy with a line begun after the other's prefix", "galmee", {racy2}, ""},
        {"galmee, as with the lock", "galmee", {locked}, ""},
        {"galmee, a blank of each worker side by side inside a line",
         "galmee",
         {Fixture("galmee-racy-3.txt")},
         ""},
        {"three runs of galmee",
         "galmee",
         {racy1, locked, racy2},
         "3 runs: 2 racy, 1 as with the lock."},
        {"two runs of kreuz, one deadlocked",
         "kreuz",
         {kreuz[1], kreuz[0]},
         "2 runs: 1 racy, 1 as "
         "reihe prints."},
        {"falls", "falls", {fallsOutput}, ""},
    };
}

TEST(PastedReadingTest, EachFormOfCopyGetsTheSchedulesOfTheBareOutputsItHolds)
{
    for (const Runs& runs : RunsToRead()) {
        std::vector<std::string> expected;
        for (const std::string& output : runs.outputs) {
            const Explanation bare = Explain(runs.program, output);
            ASSERT_EQ(bare.status, Explanation::Status::Told) << bare.text << bare.refusal;
            const std::vector<std::string> schedules = Schedules(bare.text);
            ASSERT_EQ(schedules.size(), 1u) << bare.text;
            expected.push_back(schedules.front());
        }
        for (const auto& [name, form] : kForms) {
            SCOPED_TRACE(std::string(runs.name) + ", " + name);
            const std::string text = form(runs.outputs, runs.program);
            const Explanation told = Explain(runs.program, text);
            EXPECT_EQ(told.status, Explanation::Status::Told) << told.refusal << told.text;
            EXPECT_EQ(Schedules(told.text), expected) << told.text;
            if (runs.outputs.size() > 1) {
                EXPECT_NE(told.text.find("the copy holds " + std::to_string(runs.outputs.size()) +
                                         " runs of "),
                          std::string::npos)
                    << told.text;
                EXPECT_TRUE(EndsWithLine(told.text, runs.summary)) << told.text;
            }
        }
    }
}

// A text with runs of several lessons' programs: each run is told by the
// program named where it is of that program's lesson, and otherwise by the
// program of its own lesson that prints it, with a line that says so. Each
// run gets the schedule of its bare output, told by that program, and the
// summary counts them all.
TEST(PastedReadingTest, EachRunIsToldByAProgramOfItsOwnLesson)
{
    struct Run {
        const char* program;
        std::string output;
    };
    const auto outputs = [](const std::vector<Run>& runs) {
        std::vector<std::string> texts;
        texts.reserve(runs.size());
        for (const Run& run : runs)
            texts.push_back(run.output);
        return texts;
    };
    const std::string racy = Fixture("galmee-racy-1.txt");
    const std::string locked = Fixture("galmee-locked.txt");
    const std::vector<std::string> kreuz = Outputs("kreuz-session-outputs.txt");
    const std::string falls = OutputOfLog("falls-script.log");
    // A bash session logged at a pseudo-terminal: galmee, kreuz, mutu,
    // spalt, galmee and falls, one after another.
    const std::vector<std::string> session = Outputs("mixed-session-outputs.txt");
    const struct {
        const char* name;
        const char* named;
        std::vector<Run> runs;
        std::function<std::string(const std::vector<std::string>&)> form;
        const char* summary;
    } cases[] = {
        {"galmee's racy run, then kreuz's deadlocked one, at a POSIX shell",
         "galmee",
         {{"galmee", racy}, {"kreuz", kreuz[1]}},
         [](const auto& texts) { return Posix(texts, "program"); },
         "2 runs: 2 racy."},
        {"mutu's run, then spalt's, with nothing between them",
         "mutu",
         {{"mutu", locked}, {"spalt", session[3]}},
         [](const auto& texts) { return EachLine(texts, Same); },
         "2 runs: 1 as with the lock, 1 as ganz prints."},
        {"falls's run, then kreuz's, in a fence with words on their first lines",
         "kreuz",
         {{"falls", falls}, {"kreuz", kreuz[0]}},
         [](const auto& texts) { return Fenced(WordsOnFirstLines(texts, "run: ", " (?)"), ""); },
         "2 runs: 1 as warte prints, 1 as reihe prints."},
        {"galmee's run alone, for kreuz",
         "kreuz",
         {{"galmee", racy}},
         [](const auto& texts) { return Quoted(EachLine(texts, Same), "> "); },
         ""},
        {"kreuz's run with a number between its lines, a line of galmee's lesson",
         "kreuz",
         {{"kreuz", kreuz[1]}},
         [](const auto& texts) {
             std::vector<std::string> lines = Lines(texts.front());
             lines.insert(lines.begin() + 1, "2");
             return LinesText(lines);
         },
         ""},
        {"the logged session",
         "galmee",
         {{"galmee", session[0]},
          {"kreuz", session[1]},
          {"galmee", session[2]},
          {"spalt", session[3]},
          {"galmee", session[4]},
          {"falls", session[5]}},
         [](const auto&) { return Fixture("mixed-session.log"); },
         "6 runs: 1 racy, 1 as reihe prints, 2 as with the lock, 1 as ganz prints, 1 as warte "
         "prints."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Lesson* named = FindProgram(c.named).lesson;
        std::vector<std::string> expected;
        std::size_t others = 0;
        for (const Run& run : c.runs) {
            const std::vector<std::string> schedules =
                Schedules(Explain(run.program, run.output).text);
            ASSERT_EQ(schedules.size(), 1u) << run.program;
            expected.push_back(schedules.front());
            if (FindProgram(run.program).lesson != named)
                ++others;
        }
        const Explanation told = Explain(c.named, c.form(outputs(c.runs)));
        EXPECT_EQ(told.status, Explanation::Status::Told) << told.refusal << told.text;
        EXPECT_EQ(Schedules(told.text), expected) << told.text;
        std::size_t said = 0;
        for (const Run& run : c.runs)
            if (FindProgram(run.program).lesson != named) {
                const std::string line = "Told as a run of " + std::string(run.program) +
                    ": its lines are those of " + FindProgram(run.program).lesson->ProgramList() +
                    ", not of " + c.named + ".\n";
                EXPECT_NE(told.text.find(line), std::string::npos) << line << told.text;
            }
        for (std::size_t at = 0;
             (at = told.text.find("Told as a run of ", at)) != std::string::npos; ++at)
            ++said;
        EXPECT_EQ(said, others) << told.text;
        if (c.runs.size() > 1) {
            EXPECT_TRUE(EndsWithLine(told.text, c.summary)) << told.text;
        }
    }
}

// A learner's words on a line of the output, before it or after it, are
// taken away where what is left is exactly a line that the program prints,
// beside the output's other lines, and none of the words can be a piece of
// the output; then the run gets the bare output's schedule. Where a word
// may be a piece of it, the line is not taken for the program's, and the
// bare output's schedule is not claimed; a question below the output that
// quotes one of its lines is left to the learner.
TEST(PastedReadingTest, WordsOnAnOutputsLineAreTakenAwayOnlyWhereNoneIsOutput)
{
    const std::string locked = Fixture("galmee-locked.txt");
    const std::string kreuz = Outputs("kreuz-session-outputs.txt")[0];
    const struct {
        const char* name;
        const char* program;
        const std::string& output;
        std::size_t line;
        std::function<std::string(const std::string&)> written;
        bool taken;
        bool asBare;  // told with the bare output's schedule
    } cases[] = {
        {"words before the first line", "galmee", locked, 0,
         [](const auto& line) { return "my output: " + line; }, true, true},
        {"a remark after the last line", "galmee", locked, 3,
         [](const auto& line) { return line + " (weird!)"; }, true, true},
        {"words before a line that ends in a blank, a remark after it", "galmee", locked, 2,
         [](const auto& line) { return "then " + line + "<- too early?"; }, true, true},
        {"a remark after kreuz's last line", "kreuz", kreuz, 4,
         [](const auto& line) { return line + "  <- the sum is right"; }, true, true},
        {"a question below the output that quotes its last line", "kreuz", kreuz, 4,
         [](const auto& line) { return line + "\n\nWhy is " + line + " right?"; }, false, true},
        {"words inside the line", "galmee", locked, 0,
         [](const auto& line) { return Replaced(line, "765 23", "765 (sic) 23"); }, false, false},
        {"a value among the words before it", "galmee", locked, 1,
         [](const auto& line) { return "run 2 " + line; }, false, false},
        {"a remark that begins with a piece of a text", "galmee", locked, 3,
         [](const auto& line) { return line + " Unsort is broken"; }, false, false},
        {"a remark that opens another line", "galmee", locked, 0,
         [](const auto& line) { return line + " and then Sortiertes Array:  8"; }, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines = Lines(c.output);
        lines[c.line] = c.written(lines[c.line]);
        const std::string text = LinesText(lines);
        const std::vector<std::string> bare = Schedules(Explain(c.program, c.output).text);
        const Explanation told = Explain(c.program, text);
        const bool saysTaken = told.text.find("took away the words") != std::string::npos;
        EXPECT_EQ(saysTaken, c.taken) << told.text;
        if (c.asBare) {
            EXPECT_EQ(told.status, Explanation::Status::Told) << told.text;
            EXPECT_EQ(Schedules(told.text), bare) << told.text;
        } else {
            EXPECT_NE(Schedules(told.text), bare) << told.text;
        }
    }
}

// Terminal logs of real bash sessions, one run after another: fifteen of
// galmee (three in a loop that echoes an empty line after each), six of
// kreuz (one deadlocked); and one run of falls, logged by itself.
TEST(PastedReadingTest, ARecordedSessionIsToldRunByRun)
{
    const struct {
        const char* log;
        const char* program;
        const char* outputs;
        const char* summary;
    } cases[] = {
        {"galmee-session.log", "galmee", "galmee-session-outputs.txt",
         "15 runs: 5 racy, 10 as with the lock."},
        {"kreuz-session.log", "kreuz", "kreuz-session-outputs.txt",
         "6 runs: 1 racy, 5 as reihe prints."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.log);
        std::vector<std::string> expected;
        for (const std::string& output : Outputs(c.outputs)) {
            const auto schedules = Schedules(Explain(c.program, output).text);
            expected.insert(expected.end(), schedules.begin(), schedules.end());
        }
        const Explanation told = Explain(c.program, Fixture(c.log));
        EXPECT_EQ(told.status, Explanation::Status::Told) << told.text;
        EXPECT_EQ(Schedules(told.text), expected) << told.text;
        EXPECT_TRUE(EndsWithLine(told.text, c.summary)) << told.text;
        ASSERT_TRUE(told.schedule.has_value());
        EXPECT_EQ(told.pictured, "run 1's schedule");
    }
}

// How a console of `width` columns shows an output: each line in rows of
// that width, the blanks at each row's end dropped; no empty rows after it.
std::vector<std::string> ConsoleRows(const std::string& output, std::size_t width)
{
    std::vector<std::string> rows;
    for (const std::string& line : Lines(output))
        for (std::size_t at = 0; at == 0 || at < line.size(); at += width)
            rows.push_back(CopiedFromConsole(line.substr(at, width)));
    while (!rows.empty() && rows.back().empty())
        rows.pop_back();
    return rows;
}

// cmd at Wine's console, 80 columns wide, copied from the screen: three
// runs of galmee (two racy, with lines the console broke) and four of
// kreuz (two deadlocked). Each run's schedule, replayed, prints an output
// that the console shows as the very rows of the copy.
TEST(PastedReadingTest, RunsCopiedFromAWineConsoleAreTheOutputsItShows)
{
    const struct {
        const char* copy;
        const char* program;
        const char* summary;
    } cases[] = {
        {"wine-cmd-galmee.txt", "galmee", "3 runs: 2 racy, 1 as with the lock."},
        {"wine-cmd-kreuz.txt", "kreuz", "4 runs: 2 racy, 2 as reihe prints."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.copy);
        const std::string copy = Fixture(c.copy);
        std::vector<std::string> rows;
        for (std::size_t start = 0, end; (end = copy.find('\n', start)) != std::string::npos;
             start = end + 1)
            rows.push_back(copy.substr(start, end - start));
        const ProgramOf program = FindProgram(c.program);
        const Lesson& lesson = *program.lesson;
        const PastedReading reading = ReadPasted(lesson, copy);
        ASSERT_EQ(reading.runs.size(), reading.lines.size());
        for (std::size_t run = 0; run < reading.runs.size(); ++run) {
            SCOPED_TRACE("run " + std::to_string(run + 1));
            std::optional<std::string> printed;
            for (const ReadText& candidate : reading.runs[run].candidates) {
                const TextSearchResult found =
                    lesson.FindSchedule(*program.variant, candidate.text);
                if (!found.schedule)
                    continue;
                Execution execution(lesson.SetupOf(*program.variant));
                Outcome outcome;
                execution.Run(*found.schedule, {}, outcome);
                printed = outcome.output;
                break;
            }
            ASSERT_TRUE(printed.has_value());
            const auto [first, last] = reading.lines[run];
            EXPECT_EQ(
                ConsoleRows(*printed, 80),
                std::vector<std::string>(rows.begin() + static_cast<std::ptrdiff_t>(first),
                                         rows.begin() + static_cast<std::ptrdiff_t>(last) + 1));
        }
        const Explanation told = Explain(c.program, copy);
        EXPECT_EQ(told.status, Explanation::Status::Told) << told.text;
        EXPECT_TRUE(EndsWithLine(told.text, c.summary)) << told.text;
    }
}

// Without a program named, explain takes the one that prints every run:
// weck, where a first run that falls prints too is followed by weck's hang;
// of a text with runs of two lessons, the lesson's whose run comes first.
TEST(PastedReadingTest, TheProgramTakenIsOneThatPrintsEveryRun)
{
    const std::vector<std::string> kreuz = Outputs("kreuz-session-outputs.txt");
    const struct {
        std::vector<std::string> outputs;
        const char* program;
    } cases[] = {
        {{kreuz[0], kreuz[1]}, "kreuz"},
        {{OutputOfLog("falls-script.log"), OutputOfLog("weck-hang-script.log")}, "weck"},
        {{Fixture("galmee-locked.txt"), Fixture("galmee-racy-1.txt")}, "galmee"},
        {{kreuz[1], Fixture("galmee-racy-1.txt")}, "kreuz"},
    };
    for (const auto& c : cases) {
        const std::string text = Posix(c.outputs, "program");
        SCOPED_TRACE(text);
        EXPECT_EQ(WhosePrinted(text).variant->program, c.program);
    }
}

// "No schedule prints this" only for a run that no schedule prints, in its
// own lines; every other run is still told. A text with none of the
// lesson's lines is refused, saying what it holds instead.
TEST(PastedReadingTest, OnlyWhatNoScheduleCanPrintIsSaidToBeSo)
{
    const std::string racy = Fixture("galmee-racy-1.txt");
    const std::string locked = Fixture("galmee-locked.txt");
    std::string impossible = locked;
    impossible.replace(impossible.rfind("9846784"), 7, "346");
    const Explanation mixed = Explain("galmee", Cmd({racy, impossible, locked}, "galmee"));
    EXPECT_EQ(mixed.status, Explanation::Status::NotFound);
    EXPECT_EQ(Schedules(mixed.text).size(), 2u) << mixed.text;
    for (const char* said :
         {"Run 2 of 3, lines 7 to 10:\nNo schedule of galmee's workers prints this text, read in "
          "every way that a copy allows: in line 10, 346 is neither",
          "\n3 runs: 1 racy, 1 as with the lock, 1 that no schedule of galmee's workers "
          "prints.\n"})
        EXPECT_NE(mixed.text.find(said), std::string::npos) << said << "\n" << mixed.text;

    // Well formed, but printed by no schedule: with its blanks made one,
    // a spacing that some schedule prints cannot be ruled out.
    std::string notAscending = locked;
    notAscending.replace(notAscending.find("8 23 67"), 4, "23 8");
    const Explanation collapsed = Explain("galmee", EachLine({notAscending}, Collapsed));
    EXPECT_EQ(collapsed.status, Explanation::Status::NotFound);
    EXPECT_TRUE(collapsed.text.starts_with(
        "Not read in every way that a copy allows (the spacing was not kept); no schedule of "
        "galmee's workers prints any of the"))
        << collapsed.text;

    // Far more runs than a learner pastes: the first hundred are told, and
    // the rest is not said to be explained.
    const Explanation many = Explain("galmee", EachLine(std::vector<std::string>(150, racy), Same));
    EXPECT_EQ(many.status, Explanation::Status::NotFound);
    EXPECT_TRUE(EndsWithLine(many.text, "Of 150 runs, the first 100 runs: 100 racy.")) << many.text;

    // A line between the output's lines that is taken for words may be a
    // piece of the output: what is read without it is not all there is.
    std::vector<std::string> lines = Lines(impossible);
    lines.insert(lines.begin() + 2, "(and then it went on)");
    std::string withWords;
    for (const std::string& line : lines)
        withWords += "> " + line + "\n";
    const Explanation inside = Explain("galmee", withWords);
    EXPECT_EQ(inside.status, Explanation::Status::NotFound);
    EXPECT_TRUE(inside.text.starts_with("Not read in every way that a copy allows (lines between "
                                        "its lines were taken for other text)"))
        << inside.text;

    const struct {
        const char* name;
        const char* program;
        std::string bytes;
        const char* refusal;
    } refused[] = {
        {"words", "galmee", "hello\nworld\n",
         "holds no output of mutu or galmee: no line holds any of the texts that they print, "
         "such as \"Unsortiertes Array: \"; it holds 2 lines of other text, the first \"hello\""},
        {"a shell session without the program", "galmee", "lea@host:~$ ls\nthreads\nlea@host:~$ ",
         "; it holds 2 shell prompts and 1 line of other text, the first \"lea@host:~$ ls\""},
        {"binary data of an even length", "galmee",
         std::string("\x7f"
                     "ELF\0\1\0\0",
                     8),
         "holds binary data"},
        {"zero bytes on one side, with controls no text holds", "galmee",
         std::string("\1\0\2\0\3\0\4\0", 8), "holds binary data"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const Explanation told = Explain(c.program, c.bytes);
        EXPECT_EQ(told.status, Explanation::Status::Refused) << told.text;
        EXPECT_NE(told.refusal.find(c.refusal), std::string::npos) << told.refusal;
    }
}

}  // namespace
}  // namespace racelab
