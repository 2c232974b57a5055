// What each program does when the system fails it: a thread that cannot be
// created, and standard output that cannot be written, whether the write
// fails during the run or only at exit.

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "opposite_lock_orders.h"
#include "run_program.h"
#include "temp_dir.h"

namespace {

using namespace std::string_literals;
using testing_support::ProgramResult;
using testing_support::RunProgram;
using testing_support::StandardOutput;

struct Program {
    const char* path;
    // Whether a worker prints, so that the first worker may have written
    // before the second cannot be created.
    bool workersPrint;
    // Whether its workers can wait for each other for ever. A run in which
    // they do ends at once with status 4 and reports no failed write.
    bool canStick = false;
    std::vector<std::string> environment{};
};

const Program kPrograms[] = {
    {FILOX_PROGRAM, false},     {MUTU_PROGRAM, true},
    {GALMEE_PROGRAM, true},     {KREUZ_PROGRAM, true, true, testing_support::kOppositeLockOrders},
    {REIHE_PROGRAM, true},      {SPALT_PROGRAM, true},
    {GANZ_PROGRAM, true},       {FALLS_PROGRAM, true, true},
    {WECK_PROGRAM, true, true}, {WARTE_PROGRAM, true},
};

constexpr int kStuckStatus = 4;

TEST(ProgramFaultsTest, AThreadThatCannotBeCreatedEndsTheProgramAbnormally)
{
#ifdef FAIL_THREAD_CREATE_LIBRARY
    const testing_support::TempDir dir;
    dir.Write("FILOX", "one two\n");
    for (const Program& program : kPrograms) {
        for (const char* failAt : {"1", "2"}) {
            SCOPED_TRACE(program.path + " with thread creation "s + failAt + " failing"s);
            std::vector<std::string> environment = program.environment;
            environment.push_back("LD_PRELOAD="s + FAIL_THREAD_CREATE_LIBRARY);
            environment.push_back("FAIL_THREAD_CREATE_AT="s + failAt);
            const ProgramResult result = RunProgram({program.path, {}, dir.Path(), environment});
            EXPECT_EQ(result.exitStatus, 3);
            EXPECT_EQ(result.standardError, "\r\nAbnormal program termination\r\n");
            if (failAt == "1"s || !program.workersPrint) {
                EXPECT_EQ(result.standardOutput, "");
            }
        }
    }
#else
    GTEST_SKIP() << "a program's thread creation is made to fail through LD_PRELOAD, which "
                    "only a plain build on a system with that loader has";
#endif
}

const std::string kNoSpace = "Write error on standard output: No space left on device\r\n";
const std::string kBrokenPipe = "Write error on standard output: Broken pipe\r\n";

// On a full device every insertion is written at once (a character device);
// to a pipe whose reader has gone the output is buffered, and the line is
// lost when endl flushes it.
TEST(ProgramFaultsTest, AFailedWriteIsReported)
{
    const testing_support::TempDir dir;
    dir.Write("FILOX", "one two\n");
    for (const Program& program : kPrograms) {
        SCOPED_TRACE(program.path);
        const auto expectReported = [&program](const ProgramResult& result,
                                               const std::string& message) {
            if (program.canStick && result.exitStatus == kStuckStatus)
                return;
            EXPECT_EQ(result.exitStatus, 1);
            EXPECT_EQ(result.standardError, message);
        };
        const auto run = [&](StandardOutput output) {
            return RunProgram({program.path, {}, dir.Path(), program.environment, output});
        };
        if (testing_support::FullDeviceAvailable())
            expectReported(run(StandardOutput::DevFull), kNoSpace);
        expectReported(run(StandardOutput::ClosedPipe), kBrokenPipe);
    }
}

// Text that is still in cout's output area when main() returns goes out at
// exit; if that last write fails, the exit says so and gives status 1.
TEST(ProgramFaultsTest, OutputLeftInTheAreaAtExitIsWrittenOrReported)
{
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"less than the area: the exit writes all of it", "left in the area at exit"},
        {"more than the area: the exit writes the rest", std::string(700, 'x') + "end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto output : {StandardOutput::File, StandardOutput::Pipe}) {
            const ProgramResult result =
                RunProgram({UNFLUSHED_OUTPUT_PROBE, {c.text}, ".", {}, output});
            EXPECT_EQ(result.standardOutput, c.text);
            EXPECT_EQ(result.standardError, "");
            EXPECT_EQ(result.exitStatus, 0);
        }
        const ProgramResult closed =
            RunProgram({UNFLUSHED_OUTPUT_PROBE, {c.text}, ".", {}, StandardOutput::ClosedPipe});
        EXPECT_EQ(closed.standardError, kBrokenPipe);
        EXPECT_EQ(closed.exitStatus, 1);
    }
}

}  // namespace
