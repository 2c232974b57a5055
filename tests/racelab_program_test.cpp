// Runs the built racelab as a learner would: its commands, their reports,
// whatever it is handed, and its exit statuses.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "run_program.h"
#include "temp_dir.h"

namespace {

using testing_support::FullDeviceAvailable;
using testing_support::Launch;
using testing_support::NativePath;
using testing_support::ProgramResult;
using testing_support::ReadWholeFile;
using testing_support::RunProgram;
using testing_support::TempDir;

ProgramResult Racelab(std::vector<std::string> arguments, const std::string& input = {})
{
    Launch launch{RACELAB_PROGRAM, std::move(arguments)};
    const TempDir dir;
    if (!input.empty())
        launch.standardInput = dir.Write("input.txt", input);
    return RunProgram(launch);
}

// racelab with a console, as a console window gives it one on Windows.
ProgramResult RacelabAtAConsole(std::vector<std::string> arguments)
{
    Launch launch{RACELAB_PROGRAM, std::move(arguments)};
    launch.console = true;
    return RunProgram(launch);
}

// racelab ends its own lines as its system's text files do; and what gives
// a program run for its output the unit-buffered output of a user's window
// is a pseudo-terminal on POSIX systems and a console on Windows.
#ifdef _WIN32
const std::string kLineEnd = "\r\n";
const std::string kTerminal = "a console";
#else
const std::string kLineEnd = "\n";
const std::string kTerminal = "a terminal";
#endif

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// An output of galmee at a terminal: the multiply worker ran whole inside
// the sort's first line.
const std::string kRacy =
    "Unsortiertes Array:  345 765 23 123 465 67MultiplyThread gestartet: \r\n"
    "Array (Multiply):  1413120 3133440 47104 15744 29760 137216 32768 153856 119296 5357568\r\n"
    " 32768 153856 119296 5357568\r\n"
    "Sortiertes Array:  15744 29760 32768 47104 119296 137216 153856 1413120 3133440 5357568\r\n";

// An output of galmee at a terminal: the multiply worker's lines came
// between the sort's last value and its line end.
const std::string kEmptyLast =
    "Unsortiertes Array:  345 765 23 123 465 67 8 1202 233 654\r\n"
    "Sortiertes Array:  8 23 67 123 233 345 465 654 765 1202MultiplyThread gestartet: \r\n"
    "Array (Multiply):  32768 94208 137216 15744 14912 706560 1904640 83712 391680 9846784\r\n"
    "\r\n";

// The same with the multiply worker's first line at the end of a line, as a
// terminal copy holds it: the blank after "gestartet:" dropped, LF line
// ends, no line end after the last line.
std::string TerminalCopy(const std::string& output)
{
    std::string copy;
    for (std::size_t at = 0; at < output.size(); ++at) {
        if (output.compare(at, 3, " \r\n") == 0) {
            copy += '\n';
            at += 2;
        } else if (output.compare(at, 2, "\r\n") == 0) {
            copy += '\n';
            ++at;
        } else {
            copy += output[at];
        }
    }
    copy.pop_back();
    return copy;
}

// How a console shows an output and a learner copies it: each line in rows
// of `width` columns (0: wide enough for every line), the blanks at each
// row's end dropped; a console that drops the blank at a break begins no
// row with one.
std::vector<std::string> ConsoleRows(const std::string& output, std::size_t width,
                                     bool dropsBlankAtBreak = false)
{
    std::vector<std::string> rows;
    for (std::size_t start = 0; start < output.size();) {
        const std::size_t end = output.find("\r\n", start);
        const std::string line = output.substr(start, end - start);
        start = end + 2;
        const std::size_t step = width == 0 ? std::max<std::size_t>(line.size(), 1) : width;
        for (std::size_t at = 0; at == 0 || at < line.size(); at += step) {
            std::string row = line.substr(at, step);
            if (dropsBlankAtBreak && at > 0 && row.starts_with(' '))
                row.erase(0, 1);
            rows.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
        }
    }
    return rows;
}

std::string Lines(const std::vector<std::string>& rows, const std::string& lineEnd)
{
    std::string text;
    for (const std::string& row : rows)
        text += row + lineEnd;
    return text;
}

// The text in UTF-16 after its byte-order mark, as a shell saves it.
std::string Utf16(const std::string& text, bool bigEndian)
{
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char c : text)
        bytes += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    return bytes;
}

TEST(RacelabProgramTest, ExploreReportsEachProgram)
{
    const ProgramResult galmee = Racelab({"explore", "galmee", "--preemptions", "1"});
    EXPECT_EQ(galmee.exitStatus, 0) << galmee.standardError;
    EXPECT_TRUE(Contains(galmee.standardOutput, "<= 1          448                343" + kLineEnd))
        << galmee.standardOutput;
    EXPECT_TRUE(Contains(galmee.standardOutput, "465 is lost.")) << galmee.standardOutput;

    const ProgramResult mutu = Racelab({"explore", "mutu"});
    EXPECT_EQ(mutu.exitStatus, 0);
    EXPECT_TRUE(Contains(mutu.standardOutput, "exactly the outputs that the lock allows"))
        << mutu.standardOutput;
}

// Every line racelab writes of its own, the program's lines it shows among
// them, ends as its system's text files do; so does a refusal.
TEST(RacelabProgramTest, EndsItsOwnLinesAsItsSystemDoes)
{
    const TempDir dir;
    const std::string racy = NativePath(dir.Write("racy.txt", kRacy));
    const struct {
        std::vector<std::string> arguments;
        bool refused;
    } cases[] = {
        {{"--help"}, false},
        {{"help", "run"}, false},
        {{"explore", "--preemptions", "1"}, false},
        {{"explain", racy}, false},
        {{"run", "galmee", "3", "--show", "1"}, false},
        {{"explain", NativePath(dir.Path())}, true},
        {{"explore", "--preemptions", "9"}, true},
    };
    for (const auto& c : cases) {
        const ProgramResult result = Racelab(c.arguments);
        const std::string& text = c.refused ? result.standardError : result.standardOutput;
        SCOPED_TRACE(c.arguments.front() + ": " + text);
        EXPECT_EQ(result.exitStatus, c.refused ? 2 : 0) << result.standardError;
        ASSERT_TRUE(text.ends_with(kLineEnd));
        EXPECT_EQ(Count(text, kLineEnd), Count(text, "\n"));
#ifndef _WIN32
        EXPECT_EQ(Count(text, "\r"), 0u);
#endif
    }
}

// Each way to capture a program's output, on the real programs, and the
// rules of mutu on a stand-in that prints what the lock forbids.
TEST(RacelabProgramTest, RunJudgesEachOutputByTheProgramsRules)
{
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        int exitStatus;
        const char* said;
    } cases[] = {
#ifdef _WIN32  // with no console to give galmee, the runs go through a pipe
        {"galmee without a console", {"run", "galmee", "30"}, 0, "with standard output a pipe: "},
#else
        {"galmee at a terminal", {"run", "galmee", "30"}, 0, "with standard output a terminal"},
#endif
        {"mutu through a pipe", {"run", "mutu", "20", "--pipe"}, 0, "as with the lock"},
        {"galmee into a file, two at a time",
         {"run", "galmee", "20", "--file", "--jobs", "2"},
         0,
         "20 runs, 2 at a time, with standard output a file"},
        {"a mutu that prints what the lock forbids",
         {"run", "mutu", "5", "--pipe", "--program", NativePath(FORBIDDEN_MUTU_PROGRAM)},
         1,
         "     5  100.0%  #1     FORBIDDEN: certain: lines in an order that no locked run prints"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramResult result = Racelab(c.arguments);
        EXPECT_EQ(result.exitStatus, c.exitStatus) << result.standardError;
        EXPECT_TRUE(Contains(result.standardOutput, c.said)) << result.standardOutput;
        EXPECT_TRUE(Contains(result.standardOutput, "Seen in these runs, and what can happen:"))
            << result.standardOutput;
        // At most ten outputs and one row for the rest in the histogram.
        const std::string histogram =
            result.standardOutput.substr(0, result.standardOutput.find("distinct output"));
        EXPECT_LE(Count(histogram, "%  #"), 11u) << histogram;
    }
}

// run judges the very bytes that the program wrote, its CR LF untouched: at
// a pseudo-terminal, which must neither add a CR to each line end nor take
// one away, and from the file that the program wrote into. The stand-in
// prints kRacy each time.
TEST(RacelabProgramTest, RunJudgesTheBytesTheProgramWrote)
{
    const struct {
        const char* name;
        std::vector<std::string> options;
    } cases[] = {
        {"at a terminal", {}},
        {"into a file", {"--file"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir dir;
        std::vector<std::string> arguments{"run",
                                           "galmee",
                                           "3",
                                           "--program",
                                           NativePath(RACY_GALMEE_PROGRAM),
                                           "--keep",
                                           NativePath(dir.Path() / "kept")};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const ProgramResult result = Racelab(arguments);
        EXPECT_EQ(result.exitStatus, 0) << result.standardError;
        EXPECT_TRUE(Contains(result.standardOutput,
                             "#1     certain: lines in an order that no locked run prints"))
            << result.standardOutput;
        EXPECT_TRUE(Contains(result.standardOutput, "1 distinct output;")) << result.standardOutput;
        EXPECT_EQ(ReadWholeFile(dir.Path() / "kept" / "1.txt"), kRacy);
    }
}

// The words after the kind's name in its row of run's table.
std::vector<std::string> TableRow(const std::string& report, const std::string& kind)
{
    const std::size_t at = report.find("\n  " + kind + " ");
    if (at == std::string::npos)
        return {};
    const std::size_t from = at + 3 + kind.size();
    std::istringstream row(report.substr(from, report.find('\n', from) - from));
    std::vector<std::string> words;
    for (std::string word; row >> word;)
        words.push_back(word);
    return words;
}

// Every count in run's report is of runs: a stand-in prints three outputs
// by turns, 3, 2 and 1 times in 6 runs, and the histogram's runs and
// shares, the racy runs, and each kind's certain and possible runs in the
// table count each run that printed the output, not the output once.
TEST(RacelabProgramTest, RunCountsRunsNotDistinctOutputs)
{
    const TempDir dir;
    Launch launch{RACELAB_PROGRAM,
                  {"run", "galmee", "6", "--pipe", "--program", NativePath(TURNS_GALMEE_PROGRAM)}};
    launch.extraEnvironment = {"GALMEE_TURNS=" + NativePath(dir.Path() / "turns.txt")};
    const ProgramResult result = RunProgram(launch);
    const std::string& report = result.standardOutput;
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    for (const char* row :
         {"      3   50.0%  #1     certain: ", "      2   33.3%  #2     possible: ",
          "      1   16.7%  #3     as with the lock"})
        EXPECT_TRUE(Contains(report, kLineEnd + row)) << row << "\n" << report;
    EXPECT_TRUE(Contains(report, "3 distinct outputs; 5 runs (83.3%) printed what mutu never can"))
        << report;
    const struct {
        const char* kind;
        const char* certain;
        const char* possible;
    } rows[] = {
        {"lines in an order that no locked run prints", "3", "0"},
        {"text of both workers' array lines inside one line", "3", "0"},
        {"\"Unsortiertes Array: \" shows doublings under way", "3", "0"},
        {"a value overwritten and lost, another twice", "0", "2"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        const auto words = TableRow(report, row.kind);
        ASSERT_EQ(words.size(), 3u) << report;
        EXPECT_EQ(words[0], row.certain);
        EXPECT_EQ(words[1], row.possible);
    }
}

// Where a run had to take a pipe for a terminal, its report says what that
// hides and how to see the race; a pipe asked for needs no such word.
TEST(RacelabProgramTest, RunSaysWhatAPipeInPlaceOfATerminalHides)
{
    const ProgramResult asked = Racelab({"run", "galmee", "3", "--pipe"});
    EXPECT_FALSE(Contains(asked.standardOutput, "A pipe hides")) << asked.standardOutput;
#ifdef _WIN32
    const ProgramResult fallen = Racelab({"run", "galmee", "3"});
    EXPECT_TRUE(Contains(fallen.standardOutput,
                         "A pipe hides most of the race: the output gathers in a buffer, and "
                         "each worker gets far before the other starts. racelab has no console "
                         "here to give the program; run racelab in a console window"))
        << fallen.standardOutput;
#endif
}

// At a terminal (on Windows a console, whose screen is read back), each
// output comes back byte for byte as the program printed it, the blank at
// the end of "MultiplyThread gestartet: " and every CR LF included: else
// the outputs would be ones that the workers cannot print.
TEST(RacelabProgramTest, RunAtATerminalCapturesTheBytesPrinted)
{
#ifdef FEW_PROGRAM_RUNS
    const std::string runs = "6";
#else
    const std::string runs = "20";
#endif
    const TempDir dir;
    for (const char* program : {"mutu", "galmee"}) {
        SCOPED_TRACE(program);
        const std::filesystem::path kept = dir.Path() / program;
        const ProgramResult result =
            RacelabAtAConsole({"run", program, runs, "--keep", NativePath(kept)});
        EXPECT_EQ(result.exitStatus, 0) << result.standardError;
        EXPECT_TRUE(Contains(result.standardOutput, "with standard output " + kTerminal + ": "))
            << result.standardOutput;
        EXPECT_FALSE(Contains(result.standardOutput, "not an output of these workers"))
            << result.standardOutput;
        for (const auto& file : std::filesystem::directory_iterator(kept)) {
            const std::string output = ReadWholeFile(file.path());
            SCOPED_TRACE(output);
            EXPECT_EQ(Count(output, "\r\n"), 4u);
            EXPECT_EQ(Count(output, "\n"), 4u);
            EXPECT_TRUE(output.ends_with("\r\n"));
            EXPECT_TRUE(Contains(output, "MultiplyThread gestartet: "));
        }
    }
}

TEST(RacelabProgramTest, RunShowsAndExplainsAnOutputByItsNumber)
{
    const ProgramResult shown = Racelab({"run", "mutu", "10", "--pipe", "--show", "1"});
    EXPECT_EQ(shown.exitStatus, 0) << shown.standardError;
    EXPECT_TRUE(Contains(shown.standardOutput, "#1, printed ")) << shown.standardOutput;

    const ProgramResult explained = Racelab({"run", "galmee", "10", "--pipe", "--explain", "1"});
    EXPECT_EQ(explained.exitStatus, 0) << explained.standardError;
    EXPECT_TRUE(Contains(explained.standardOutput, "How #1 comes about, with 0 preemptions"))
        << explained.standardOutput;

    const ProgramResult beyond = Racelab({"run", "mutu", "3", "--pipe", "--show", "999"});
    EXPECT_EQ(beyond.exitStatus, 2);
    EXPECT_TRUE(Contains(beyond.standardError, "so there is no #999")) << beyond.standardError;
}

// Every copy a learner can make of an output is explained as the output it
// is, with one line that tells how it was read where it was not taken as
// it stands. Each form is made from an output with a line that ends in a
// blank, and from one whose last line is empty.
TEST(RacelabProgramTest, ExplainReadsEveryCopyALearnerCanMake)
{
    const std::string cmd = "C:\\Users\\lea\\threads>";
    const std::string powerShell = "PS C:\\Users\\lea\\threads> ";
    const std::string shell = "lea@host:~/threads$ ";
    const std::string blankAtLineEnd =
        "gave back the 1 blank that a terminal copy drops at line ends";
    const std::string prompts = "dropped 1 line above the output, dropped 1 prompt line";
    const struct {
        const char* name;
        std::function<std::string(const std::string&)> copy;
        // The changes that the "Read as" line tells, for the racy output
        // and for the one with an empty last line; empty for none.
        std::array<std::string, 2> readAs;
    } cases[] = {
        {"saved with CR LF", [](const std::string& output) { return output; }, {}},
        {"saved with LF",
         [](const std::string& output) {
             std::string text = output;
             for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;)
                 text.erase(at, 1);
             return text;
         },
         {}},
        {"LF and CR LF mixed",
         [](const std::string& output) {
             std::string text = output;
             text.erase(text.find("\r\n"), 1);
             return text;
         },
         {}},
        {"UTF-8 with a byte-order mark",
         [](const std::string& output) { return "\xEF\xBB\xBF" + output; },
         {"dropped the byte-order mark before the UTF-8 text",
          "dropped the byte-order mark before the UTF-8 text"}},
        {"UTF-16LE with a byte-order mark",
         [](const std::string& output) { return Utf16(output, false); },
         {"decoded it from UTF-16LE", "decoded it from UTF-16LE"}},
        {"UTF-16BE with a byte-order mark",
         [](const std::string& output) { return Utf16(output, true); },
         {"decoded it from UTF-16BE", "decoded it from UTF-16BE"}},
        {"cmd: the command above, a blank line and the next prompt after",
         [&](const std::string& output) {
             return cmd + "galmee.exe\r\n" + Lines(ConsoleRows(output, 0), "\r\n") + "\r\n" + cmd;
         },
         {prompts + " and 1 blank line after it, " + blankAtLineEnd,
          prompts + " and 1 blank line after it, " + blankAtLineEnd}},
        {"PowerShell: the command above, the next prompt after",
         [&](const std::string& output) {
             return powerShell + ".\\galmee.exe\r\n" + Lines(ConsoleRows(output, 0), "\r\n") +
                 powerShell;
         },
         {prompts + " after it, " + blankAtLineEnd, prompts + " after it, " + blankAtLineEnd}},
        {"a POSIX shell: several prompts and blank lines after",
         [&](const std::string& output) {
             return shell + "./galmee\n" + Lines(ConsoleRows(output, 0), "\n") + shell + "\n" +
                 shell + "\n\n$ ";
         },
         {"dropped 1 line above the output, dropped 3 prompt lines and 1 blank line after it, " +
              blankAtLineEnd,
          "dropped 1 line above the output, dropped 3 prompt lines and 1 blank line after it, " +
              blankAtLineEnd}},
        {"a terminal copy without its last line end",
         [](const std::string& output) {
             std::string text = Lines(ConsoleRows(output, 0), "\n");
             text.pop_back();
             return text;
         },
         {blankAtLineEnd + ", gave the last line its line end",
          blankAtLineEnd + ", gave back the empty last line"}},
        {"a console 80 columns wide",
         [](const std::string& output) { return Lines(ConsoleRows(output, 80), "\n"); },
         {"joined 2 lines to the line before, where a console 80 columns wide broke it, " +
              blankAtLineEnd + ", gave back the 2 blanks lost where the console broke lines",
          "joined 2 lines to the line before, where a console 80 columns wide broke it, " +
              blankAtLineEnd}},
        {"a console 40 columns wide that drops the blank at a break, with the prompt",
         [&](const std::string& output) {
             return cmd + "galmee.exe\r\n" + Lines(ConsoleRows(output, 40, true), "\r\n") + "\r\n" +
                 cmd;
         },
         {prompts +
              " and 1 blank line after it, joined 5 lines to the line before, where a "
              "console 40 columns wide broke it, " +
              blankAtLineEnd + ", gave back the 4 blanks lost where the console broke lines",
          prompts +
              " and 1 blank line after it, joined 5 lines to the line before, where a "
              "console 40 columns wide broke it, " +
              blankAtLineEnd + ", gave back the 1 blank lost where the console broke lines"}},
    };
    const TempDir dir;
    const std::pair<const char*, std::string> outputs[] = {
        {"a racy output", kRacy}, {"an output with an empty last line", kEmptyLast}};
    for (std::size_t output = 0; output < 2; ++output) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", of " + outputs[output].first);
            const ProgramResult result = Racelab(
                {"explain", NativePath(dir.Write("copy.txt", c.copy(outputs[output].second)))});
            EXPECT_EQ(result.exitStatus, 0) << result.standardOutput << result.standardError;
            EXPECT_TRUE(Contains(result.standardOutput, "a schedule of 1 preemption;"))
                << result.standardOutput;
            const std::string& readAs = c.readAs[output];
            if (readAs.empty()) {
                EXPECT_FALSE(Contains(result.standardOutput, "Read as")) << result.standardOutput;
            } else {
                // The line above the explanation, whole.
                std::string line = kLineEnd;
                line.append("Read as the program printed it: ").append(readAs).append(".");
                line += kLineEnd;
                EXPECT_TRUE(Contains(result.standardOutput, line)) << result.standardOutput;
            }
        }
    }
}

// Whatever a learner hands explain gets the explanation, or one sentence on
// standard error and exit 2; never an abnormal end.
TEST(RacelabProgramTest, ExplainTakesWhateverALearnerHandsIt)
{
    const TempDir dir;
    const auto file = [&](const std::string& name, const std::string& bytes) {
        return NativePath(dir.Write(name, bytes));
    };
    std::string impossible = kRacy;
    impossible.replace(impossible.find("5357568"), 7, "346");
    std::string swappedLines = kRacy;  // the sorted line first
    {
        const std::size_t sorted = swappedLines.find("\r\nSortiertes Array") + 2;
        swappedLines = swappedLines.substr(sorted) + swappedLines.substr(0, sorted);
    }
    std::string swappedValues = kRacy;  // 765 first in the unsorted line
    swappedValues.replace(swappedValues.find("345 765"), 7, "765 345");
    std::string unsorted = kRacy;  // well formed, but the sorted line not ascending
    unsorted.replace(unsorted.find("15744 29760 32768"), 11, "29760 15744");
    // Rows as wide as the first, each of which may be broken at the
    // console's width or end a line, leave far too many ways to read them.
    std::string manyRows = "Unsortiertes Array:  345 765";
    for (int row = 0; row < 150; ++row)
        manyRows += "\n" + std::string(28, '8');
    std::string threeRuns;
    for (const std::string& output : {kRacy, kEmptyLast, kRacy})
        threeRuns += "C:\\Users\\lea\\threads>galmee.exe\r\n" + output + "\r\n";
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        int exitStatus;
        const char* said;  // on standard output for 0 and 1, on standard error for 2
    } cases[] = {
        {"mutu's rules",
         {"explain", "mutu", file("mutu.txt", kRacy)},
         1,
         "mutu cannot print this text"},
        {"a value no doubling makes, in a copy with a prompt above",
         {"explain", file("impossible.txt", "$ ./galmee\n" + impossible)},
         1,
         "No schedule of galmee's workers prints this text, read in every way that a copy allows: "
         "in line 3, 346 is neither"},
        {"the sort's lines in the wrong order",
         {"explain", file("swapped-lines.txt", swappedLines)},
         1,
         "in line 1, it begins with \"Sortiertes Array:  1\", and every output begins with"},
        {"a value where doublings of another stand",
         {"explain", file("swapped-values.txt", swappedValues)},
         1,
         "in line 1, 765 stands at [0] of the \"Unsortiertes Array: \" line, where only doublings "
         "of 345 can stand"},
        {"well formed, but printed by no schedule",
         {"explain", file("unsorted.txt", unsorted)},
         1,
         "every schedule that could was ruled out"},
        {"too many ways to read it",
         {"explain", file("many-rows.txt", manyRows)},
         1,
         "Not read in every way that a copy allows (too many); none of the ways tried"},
        {"three runs at cmd, pasted into a message with a code fence",
         {"explain", file("three.txt", "It differs each time:\n```\n" + threeRuns + "```\n")},
         0,
         "three.txt holds 3 runs of mutu or galmee"},
        {"the same, summed up", {"explain", file("three.txt", threeRuns)}, 0, "\n3 runs: 3 racy."},
        {"a directory", {"explain", NativePath(dir.Path())}, 2, "is a directory"},
        {"a missing file", {"explain", NativePath(dir.Path() / "none.txt")}, 2, "does not exist"},
        {"an empty file", {"explain", file("empty.txt", "")}, 2, "is empty"},
        {"binary data",
         {"explain",
          file("binary.bin",
               std::string("\x7f"
                           "ELF\0\1\2",
                           7))},
         2,
         "binary data"},
        {"binary data after a UTF-16 byte-order mark",
         {"explain", file("utf16.bin", Utf16(kRacy, false) + std::string("\0\0", 2))},
         2,
         "binary data"},
        {"a UTF-16 byte-order mark alone",
         {"explain", file("mark.txt", "\xFF\xFE")},
         2,
         "is empty"},
        {"a very large file",
         {"explain", file("large.txt", std::string(std::size_t{3} << 20, 'a'))},
         2,
         "holds more than 1 MiB"},
        {"text but no output",
         {"explain", file("hello.txt", "hello\n")},
         2,
         "holds no output of mutu or galmee"},
        {"two files", {"explain", "a.txt", "b.txt"}, 2, "a.txt is not a program of the suite"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramResult result = Racelab(c.arguments);
        EXPECT_EQ(result.exitStatus, c.exitStatus) << result.standardError;
        const std::string& said = c.exitStatus == 2 ? result.standardError : result.standardOutput;
        EXPECT_TRUE(Contains(said, c.said)) << said;
        if (c.exitStatus == 2) {
            EXPECT_EQ(Count(result.standardError, "racelab: "), 1u) << result.standardError;
        }
    }
#ifndef _WIN32
    // A file that opens but cannot be read.
    const ProgramResult unreadable = Racelab({"explain", "/proc/self/mem"});
    EXPECT_EQ(unreadable.exitStatus, 2);
    EXPECT_TRUE(Contains(unreadable.standardError, "cannot read /proc/self/mem"))
        << unreadable.standardError;
#endif
    // Standard input, when no file is named.
    const ProgramResult piped = Racelab({"explain"}, TerminalCopy(kRacy));
    EXPECT_EQ(piped.exitStatus, 0) << piped.standardError;
    EXPECT_TRUE(Contains(piped.standardOutput, "a schedule of 1 preemption"))
        << piped.standardOutput;
}

TEST(RacelabProgramTest, ExplainTellsTheStepsOfTheScheduleItFound)
{
    const TempDir dir;
    const ProgramResult found = Racelab({"explain", NativePath(dir.Write("racy.txt", kRacy))});
    EXPECT_EQ(found.exitStatus, 0);
    EXPECT_TRUE(Contains(found.standardOutput, "goes on printing \" 32768 153856 119296 5357568\""))
        << found.standardOutput;
    EXPECT_TRUE(Contains(found.standardOutput, "mutu can never print it")) << found.standardOutput;
}

// Each galmee challenge, played from a recorded key file, is won with the
// fewest preemptions that explore finds for it.
TEST(RacelabProgramTest, PlayWinsEveryChallengeWithTheFewestPreemptions)
{
    for (const char* challenge : {"value-lost", "doubling-lost", "sorted-not-ascending",
                                  "unsorted-doubled", "mixed-lines", "line-order"}) {
        SCOPED_TRACE(challenge);
        const std::string keys = std::string(PLAY_KEYS_DIR) + "/" + challenge + ".keys";
        const ProgramResult result =
            Racelab({"play", "--key-file", NativePath(keys), "--size", "200x50"});
        EXPECT_EQ(result.exitStatus, 0) << result.standardError;
        EXPECT_TRUE(Contains(result.standardOutput,
                             "Done, with 1 preemption (the fewest that can is 1): your run shows"))
            << result.standardOutput;
        EXPECT_TRUE(Contains(result.standardOutput, "Why: ")) << result.standardOutput;
    }
}

TEST(RacelabProgramTest, PlayShowsTheWaitAtTheLockAndWantsATerminal)
{
    const ProgramResult mutu = Racelab({"play", "mutu", "--keys", "sssmmm"});
    EXPECT_EQ(mutu.exitStatus, 0);
    EXPECT_TRUE(Contains(mutu.standardOutput, "multiply waits for the lock, held by the sort"))
        << mutu.standardOutput;

    const TempDir dir;
    const std::string saved = NativePath(dir.Path() / "mine.txt");
    const ProgramResult save =
        Racelab({"play", "--keys", "mmm12w", "--save", saved, "--size", "200x50"});
    EXPECT_TRUE(Contains(save.standardOutput, "racelab explain --schedule")) << save.standardOutput;
    EXPECT_TRUE(Contains(testing_support::ReadWholeFile(dir.Path() / "mine.txt"),
                         "first multiply\npreemptions 3\n"));

    const struct {
        std::vector<std::string> arguments;
        const char* said;
    } refused[] = {
        {{"play"}, "play draws its screen at a terminal"},
        {{"play", "--lock", "everywhere", "--keys", "s"}, "everywhere is not a placement"},
        {{"play", "--size", "80", "--keys", "s"}, "--size is the screen's width and height"},
        {{"play", "--keys", "s", "--key-file", "k"}, "racelab: --keys and --key-file cannot both"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.said);
        const ProgramResult result = Racelab(c.arguments);
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_TRUE(Contains(result.standardError, c.said)) << result.standardError;
    }
}

// A picture of the schedule explain found, and of the simplest schedule of
// each kind that explore found, one file each.
// racelab in its own folder, where play adds receipts, with the learner's
// name kept in settings of its own (Wine keeps its own APPDATA, in the
// test's prefix).
ProgramResult RacelabIn(const TempDir& dir, std::vector<std::string> arguments)
{
    Launch launch{RACELAB_PROGRAM, std::move(arguments)};
    launch.workingDirectory = dir.Path();
    launch.extraEnvironment = {"XDG_CONFIG_HOME=" + (dir.Path() / "settings").string(),
                               "APPDATA=" + NativePath(dir.Path() / "settings")};
    return RunProgram(launch);
}

std::size_t LinesWith(const std::string& text, const std::string& part)
{
    std::istringstream lines(text);
    std::size_t count = 0;
    for (std::string line; std::getline(lines, line);)
        count += Contains(line, part) ? 1 : 0;
    return count;
}

// Twenty learners win a challenge and hand in their receipts; one of them
// wins another with the name kept. check proves each, names the same run
// under other names, writes the table as CSV, and answers an edited
// receipt, a text without one and a directory each in a line.
TEST(RacelabProgramTest, PlayGivesReceiptsThatCheckProves)
{
    const TempDir dir;
    for (int learner = 1; learner <= 20; ++learner) {
        const ProgramResult won = RacelabIn(
            dir, {"play", "--keys", "mmm12", "--name", "Learner " + std::to_string(learner)});
        ASSERT_EQ(won.exitStatus, 0) << won.standardError;
        EXPECT_TRUE(Contains(won.standardOutput, "Receipt: racelab1.array.galmee.none.lost-value."))
            << won.standardOutput;
    }
    // The name is kept between games, but under Wine in the prefix that
    // every test shares: a test at the console may keep its own meanwhile.
    const ProgramResult kept =
        RacelabIn(dir, {"play", "kreuz", "--keys", "f21", "--name", "Learner 20"});
    EXPECT_TRUE(Contains(kept.standardOutput, "Receipt: racelab1.transfers.kreuz.source-first."))
        << kept.standardOutput;

    const ProgramResult checked =
        RacelabIn(dir, {"check", "racelab-receipts.txt", "--csv", "class.csv"});
    EXPECT_EQ(checked.exitStatus, 0) << checked.standardError;
    EXPECT_TRUE(Contains(checked.standardOutput,
                         "Receipts in racelab-receipts.txt: 21 receipts: 21 won, 0 not won, 0 "
                         "rejected."))
        << checked.standardOutput;
    EXPECT_EQ(LinesWith(checked.standardOutput, " won "), 21U) << checked.standardOutput;
    EXPECT_EQ(
        LinesWith(checked.standardOutput, "line 1 (Learner 1), line 2 (Learner 2) and 17 more"),
        18U)
        << checked.standardOutput;
    EXPECT_EQ(LinesWith(checked.standardOutput, "Learner 20  transfers  kreuz"), 1U)
        << checked.standardOutput;
    const std::string csv = ReadWholeFile(dir.Path() / "class.csv");
    EXPECT_EQ(LinesWith(csv, ",won,,1,1,"), 21U) << csv;
    EXPECT_EQ(LinesWith(csv, "line 19 (Learner 19), line 20 (Learner 20)"), 18U);
    EXPECT_EQ(LinesWith(csv, "\r"), 22U) << csv;

    std::string receipt = ReadWholeFile(dir.Path() / "racelab-receipts.txt");
    receipt = receipt.substr(0, receipt.find('\n'));
    receipt.back() = receipt.back() == '0' ? '1' : '0';
    dir.Write("edited.txt", "Learner 1 sends: " + receipt + "\n");
    const ProgramResult edited = RacelabIn(dir, {"check", "edited.txt"});
    EXPECT_EQ(edited.exitStatus, 1);
    EXPECT_TRUE(Contains(edited.standardOutput,
                         "line 1, rejected: its check does not match: it was edited or cut."))
        << edited.standardOutput;

    dir.Write("garbage.txt", "hello, here is my homework\n");
    std::filesystem::create_directory(dir.Path() / "folder");
    for (const auto& [file, refusal] :
         {std::pair{"garbage.txt",
                    "garbage.txt: It holds no receipt: a receipt is one word "
                    "that begins racelab1."},
          std::pair{"folder", "folder is a directory; give the file that holds the receipts"}}) {
        const ProgramResult refused = RacelabIn(dir, {"check", file});
        EXPECT_EQ(refused.exitStatus, 2);
        EXPECT_EQ(refused.standardOutput, "");
        EXPECT_EQ(refused.standardError, std::string("racelab: ") + refusal + kLineEnd)
            << refused.standardError;
    }
}

TEST(RacelabProgramTest, ExplainAndExploreDrawTheSchedulesTheyTell)
{
    const TempDir dir;
    const ProgramResult explained =
        Racelab({"explain", "--svg", NativePath(dir.Path() / "racy.svg"),
                 NativePath(dir.Write("racy.txt", kRacy))});
    EXPECT_EQ(explained.exitStatus, 0) << explained.standardError;
    EXPECT_TRUE(Contains(explained.standardOutput, "The picture of this schedule is in "))
        << explained.standardOutput;
    const std::string picture = ReadWholeFile(dir.Path() / "racy.svg");
    EXPECT_EQ(picture.rfind("<?xml", 0), 0u) << picture.substr(0, 100);
    EXPECT_TRUE(Contains(picture, "galmee: the schedule with the fewest preemptions"));
    EXPECT_TRUE(picture.ends_with("</svg>\n"));

    const ProgramResult explored = Racelab(
        {"explore", "--preemptions", "1", "--svg", NativePath(dir.Path() / "pictures" / "k1")});
    EXPECT_EQ(explored.exitStatus, 0) << explored.standardError;
    for (const char* kind : {"line-order", "mixed-lines", "unsorted-doubled",
                             "sorted-not-ascending", "lost-value", "lost-doubling"}) {
        SCOPED_TRACE(kind);
        const std::string drawn =
            ReadWholeFile(dir.Path() / "pictures" / "k1" / (std::string(kind) + ".svg"));
        EXPECT_TRUE(Contains(drawn, "galmee: the simplest schedule that shows "));
        EXPECT_TRUE(Contains(drawn, std::string("id=\"cause-") + kind + "\""));
        EXPECT_TRUE(drawn.ends_with("</svg>\n"));
    }

    // No schedule, no picture, and no file left behind.
    std::string impossible = kRacy;
    impossible.replace(impossible.find("5357568"), 7, "346");
    const ProgramResult none = Racelab({"explain", "--svg", NativePath(dir.Path() / "none.svg"),
                                        NativePath(dir.Write("impossible.txt", impossible))});
    EXPECT_EQ(none.exitStatus, 1);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "none.svg"));
}

TEST(RacelabProgramTest, APictureThatCannotBeWrittenIsRefused)
{
    const TempDir dir;
    const std::string racy = NativePath(dir.Write("racy.txt", kRacy));
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* said;
    };
    std::vector<Case> cases{
        {"explain into a directory",
         {"explain", "--svg", NativePath(dir.Path()), racy},
         "is a directory; name the file"},
        {"explain into a directory that is not there",
         {"explain", "--svg", NativePath(dir.Path() / "none" / "racy.svg"), racy},
         "there is no directory"},
        {"explore into a file",
         {"explore", "--preemptions", "1", "--svg", racy},
         "is not a directory"},
        {"explore into a directory below a file",
         {"explore", "--preemptions", "1", "--svg", NativePath(dir.Path() / "racy.txt" / "k1")},
         "cannot make the directory"},
    };
    if (FullDeviceAvailable())
        cases.push_back({"explain onto a device that is full",
                         {"explain", "--svg", "/dev/full", racy},
                         "cannot write /dev/full: "});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramResult result = Racelab(c.arguments);
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_TRUE(Contains(result.standardError, c.said)) << result.standardError;
        // One sentence (a sanitizer may have warned before it).
        EXPECT_EQ(Count(result.standardError, "racelab: "), 1u) << result.standardError;
    }
}

// Each placement of the lock, as explore, explain, play and locks take it;
// a schedule that play saved comes back in explain.
TEST(RacelabProgramTest, EveryCommandTakesAPlacementOfTheLock)
{
    const ProgramResult explored =
        Racelab({"explore", "--lock", "doubling+swap", "--preemptions", "1"});
    EXPECT_EQ(explored.exitStatus, 0) << explored.standardError;
    EXPECT_TRUE(Contains(explored.standardOutput,
                         "The workers with each doubling and each swap locked: every schedule"))
        << explored.standardOutput;
    // No schedule with one preemption loses a doubling.
    const std::string row = "  a doubling lost";
    EXPECT_TRUE(
        Contains(explored.standardOutput,
                 row + std::string(56 - row.size(), ' ') + "           0           0" + kLineEnd))
        << explored.standardOutput;

    const TempDir dir;
    const std::string racy = NativePath(dir.Write("racy.txt", kRacy));
    const ProgramResult twoLocks = Racelab({"explain", racy, "--lock", "two-locks"});
    EXPECT_EQ(twoLocks.exitStatus, 0) << twoLocks.standardError;
    EXPECT_TRUE(Contains(twoLocks.standardOutput,
                         "The workers with each worker a lock of its own print this text"))
        << twoLocks.standardOutput;

    const std::string saved = NativePath(dir.Path() / "saved.txt");
    Racelab({"play", "--lock", "late", "--keys", "sss2w", "--save", saved});
    const ProgramResult told =
        Racelab({"explain", "--schedule", saved, "--svg", NativePath(dir.Path() / "saved.svg")});
    EXPECT_EQ(told.exitStatus, 0) << told.standardError;
    EXPECT_TRUE(Contains(told.standardOutput,
                         "of the workers with the sort takes the lock after its first line: sort "
                         "first, preempted after step 3."))
        << told.standardOutput;
    EXPECT_FALSE(testing_support::ReadWholeFile(dir.Path() / "saved.svg").empty());

    const ProgramResult notASchedule = Racelab({"explain", "--schedule", racy});
    EXPECT_EQ(notASchedule.exitStatus, 2);
    EXPECT_TRUE(Contains(notASchedule.standardError, "holds no schedule: line 1 is neither"))
        << notASchedule.standardError;

#ifndef FEW_PROGRAM_RUNS  // every placement explored: minutes under a sanitizer
    const ProgramResult locks = Racelab({"locks"});
    EXPECT_EQ(locks.exitStatus, 0) << locks.standardError;
    for (const char* row : {"none ", "whole ", "late ", "announce ", "two-locks ", "doubling ",
                            "swap ", "doubling+swap ", "pass+doubling "})
        EXPECT_TRUE(Contains(locks.standardOutput, kLineEnd + row)) << row << locks.standardOutput;
#endif
}

TEST(RacelabProgramTest, RunKeepsEachDistinctOutputForExplain)
{
    const TempDir dir;
    const ProgramResult run =
        Racelab({"run", "galmee", "20", "--pipe", "--keep", NativePath(dir.Path() / "kept")});
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    const std::string first = testing_support::ReadWholeFile(dir.Path() / "kept" / "1.txt");
    EXPECT_TRUE(Contains(first, "Sortiertes Array: ")) << first;
    const ProgramResult explained = Racelab({"explain", NativePath(dir.Path() / "kept" / "1.txt")});
    EXPECT_EQ(explained.exitStatus, 0) << explained.standardOutput;
}

TEST(RacelabProgramTest, TheCommandLineSaysWhatIsWrongAndHelps)
{
    const struct {
        std::vector<std::string> arguments;
        int exitStatus;
        const char* said;  // on standard output for 0, on standard error for 2
    } cases[] = {
        {{"--help"}, 0, "usage: racelab explore"},
        {{"-h"}, 0, "usage: racelab explore"},
        {{"help"}, 0, "racelab help COMMAND tells more"},
        {{"help", "run"}, 0, "--jobs"},
        {{"explain", "--help"}, 0, "standard input when not given"},
        {{"help", "explore"}, 0, "--svg DIR"},
        {{"explain", "--svg"}, 2, "racelab: --svg needs a value"},
        {{}, 2, "racelab: no command given"},
        {{"dance"}, 2, "racelab: dance is not a command"},
        {{"help", "dance"}, 2, "racelab: dance is not a command"},
        {{"run"}, 2, "racelab: run needs the program to run: mutu, galmee, reihe"},
        {{"run", "nosuch"},
         2,
         "racelab: nosuch is not a program of the suite; give mutu, galmee, reihe, kreuz"},
        {{"run", "Galmee", "5"}, 2, "(in small letters)"},
        {{"run", "galmee", "0"}, 2, "racelab: N is a number from 1 to 1,000,000, and 0 is not"},
        {{"run", "galmee", "5", "--program"}, 2, "racelab: --program needs a value"},
        {{"run", "galmee", "--pipe", "--file"},
         2,
         "racelab: --pipe and --file cannot both be given"},
        {{"run", "galmee", "5", "6"}, 2, "racelab: run does not take 6"},
        {{"explore", "--preemptions"}, 2, "racelab: --preemptions needs a value"},
        {{"explore", "--preemptions", "4"}, 2, "racelab: K is a number from 0 to 3 for galmee"},
        {{"explore", "kreuz", "--preemptions", "33"},
         2,
         "racelab: K is a number from 0 to 32, and 33 is not"},
        {{"explore", "--preemptions", "--svg", "d"}, 2, "racelab: --preemptions needs a value"},
        {{"explore", "--frob"}, 2, "racelab: explore does not take --frob"},
        {{"explore", "guarded"}, 2, "racelab: guarded is not a program of the suite"},
        {{"explore", "--lock", "everywhere"},
         2,
         "racelab: everywhere is not a placement of the lock"},
        {{"play", "kreuz", "--variant", "whole"}, 2, "racelab: whole is not a lock order"},
        {{"play", "--keys", "s", "--key-file", "k.txt"},
         2,
         "racelab: --keys and --key-file cannot both be given"},
        {{"lessons"}, 0, "buffer: "},
        {{"explain", "racy.txt", "--schedule", "mine.txt"}, 2, "explain takes no output with it"},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const std::string& argument : c.arguments)
            line += argument + " ";
        SCOPED_TRACE(line);
        const ProgramResult result = Racelab(c.arguments);
        EXPECT_EQ(result.exitStatus, c.exitStatus);
        const std::string& said = c.exitStatus == 0 ? result.standardOutput : result.standardError;
        EXPECT_TRUE(Contains(said, c.said)) << said;
        if (c.exitStatus == 2) {
            EXPECT_TRUE(Contains(said, "usage: racelab")) << said;
        }
        // Every line it writes ends.
        for (const std::string* text : {&result.standardOutput, &result.standardError})
            EXPECT_TRUE(text->empty() || text->back() == '\n') << *text;
    }
}

}  // namespace
