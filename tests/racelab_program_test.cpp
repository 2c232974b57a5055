// Runs the built racelab as a user would: its three commands, their reports
// and their exit statuses.

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "run_program.h"
#include "temp_dir.h"

namespace {

using testing_support::ProgramResult;
using testing_support::RunProgram;
using testing_support::TempDir;

ProgramResult Racelab(std::vector<std::string> arguments)
{
    return RunProgram({RACELAB_PROGRAM, std::move(arguments)});
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(RacelabProgramTest, ExploreReportsEachVariant)
{
    const ProgramResult unguarded = Racelab({"explore", "galmee", "--preemptions", "1"});
    EXPECT_EQ(unguarded.exitStatus, 0) << unguarded.standardError;
    EXPECT_TRUE(Contains(unguarded.standardOutput, "<= 1          448                343\r\n"))
        << unguarded.standardOutput;
    EXPECT_TRUE(Contains(unguarded.standardOutput, "465 is lost")) << unguarded.standardOutput;

    const ProgramResult guarded = Racelab({"explore", "mutu"});
    EXPECT_EQ(guarded.exitStatus, 0);
    EXPECT_TRUE(Contains(guarded.standardOutput, "exactly the outputs that the lock allows"))
        << guarded.standardOutput;
}

TEST(RacelabProgramTest, RunJudgesEachOutputByTheProgramsRules)
{
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        int exitStatus;
        const char* said;
    } cases[] = {
        {"mutu through a pipe", {"run", "mutu", "20", "--pipe"}, 0, "as with the lock"},
        {"galmee into a file", {"run", "galmee", "20", "--file"}, 0, "galmee ("},
        {"a mutu that prints what the lock forbids",
         {"run", "mutu", "5", "--pipe", "--program",
          testing_support::NativePath(FORBIDDEN_MUTU_PROGRAM)},
         1,
         "     5  100.0%  #1     FORBIDDEN: certain: lines in an order that no locked run prints"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramResult result = Racelab(c.arguments);
        EXPECT_EQ(result.exitStatus, c.exitStatus) << result.standardError;
        EXPECT_TRUE(Contains(result.standardOutput, c.said)) << result.standardOutput;
    }
}

TEST(RacelabProgramTest, ExplainTellsTheScheduleOrSaysThereIsNone)
{
    const std::string racy =
        "Unsortiertes Array:  345 765 23 123 465 67MultiplyThread gestartet: \r\n"
        "Array (Multiply):  1413120 3133440 47104 15744 29760 137216 32768 153856 119296 "
        "5357568\r\n"
        " 32768 153856 119296 5357568\r\n"
        "Sortiertes Array:  15744 29760 32768 47104 119296 137216 153856 1413120 3133440 "
        "5357568\r\n";
    std::string impossible = racy;
    impossible.replace(impossible.find("5357568"), 7, "346");

    const TempDir dir;
    const ProgramResult found =
        Racelab({"explain", testing_support::NativePath(dir.Write("racy.txt", racy))});
    EXPECT_EQ(found.exitStatus, 0);
    EXPECT_TRUE(Contains(found.standardOutput, "a schedule of 1 preemption; none with fewer"))
        << found.standardOutput;
    EXPECT_TRUE(Contains(found.standardOutput, "goes on printing \" 32768 153856 119296 5357568\""))
        << found.standardOutput;

    const ProgramResult none =
        Racelab({"explain", testing_support::NativePath(dir.Write("impossible.txt", impossible))});
    EXPECT_EQ(none.exitStatus, 1);
    EXPECT_TRUE(Contains(none.standardOutput, "No schedule of galmee's workers prints this text"))
        << none.standardOutput;
}

TEST(RacelabProgramTest, AWrongCommandLineIsAUsageError)
{
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {}, {"explore", "--preemptions", "4"}, {"run"}, {"run", "filox"}, {"dance"}}) {
        const ProgramResult result = Racelab(arguments);
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_TRUE(Contains(result.standardError, "usage: racelab")) << result.standardError;
    }
}

}  // namespace
