// Runs the built mutu and galmee many times and checks that every output is
// one the program allows.

#include <algorithm>
#include <array>
#include <cstdint>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

#include "array_placements.h"
#include "lessons/array/reading/locked_outputs.h"
#include "run_program.h"
#include "search/explorer.h"

namespace {

using testing_support::ProgramResult;
using testing_support::RunProgram;
using testing_support::StandardOutput;

#ifdef FEW_PROGRAM_RUNS
constexpr int kRuns = 40;
#else
constexpr int kRuns = 250;
#endif

const std::string kUnsorted = "Unsortiertes Array: ";
const std::string kSorted = "Sortiertes Array: ";
const std::string kStarted = "MultiplyThread gestartet: ";
const std::string kMultiplied = "Array (Multiply): ";
const std::string kLineEnd = "\r\n";

using Values = std::array<std::uint32_t, 10>;
const Values kInitial{345, 765, 23, 123, 465, 67, 8, 1202, 233, 654};

std::size_t Occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// All values an element can hold in galmee: an initial value doubled 0 to
// 100 times, modulo 2^32.
std::set<std::uint64_t> PossibleValues()
{
    std::set<std::uint64_t> values;
    for (std::uint32_t value : kInitial) {
        for (int doublings = 0; doublings <= 100; ++doublings, value *= 2u)
            values.insert(value);
    }
    return values;
}

bool IsPossible(const std::string& digits)
{
    static const std::set<std::uint64_t> possible = PossibleValues();
    return !digits.empty() && digits.size() <= 10 && (digits == "0" || digits[0] != '0') &&
        possible.count(std::stoull(digits)) > 0;
}

// Checks galmee's output where whole lines need not come whole. Each
// insertion comes whole, so a run of digits holds one value, or two when
// the other thread's value fell between a blank and its own.
void ExpectGalmeeOutput(const std::string& output)
{
    SCOPED_TRACE(output);
    EXPECT_EQ(Occurrences(output, kLineEnd), 4u);
    std::string rest = output;
    for (const std::string& prefix : {kUnsorted, kSorted, kStarted, kMultiplied}) {
        ASSERT_EQ(Occurrences(rest, prefix), 1u) << prefix;
        rest.erase(rest.find(prefix), prefix.size());
    }
    std::erase(rest, '\r');
    std::erase(rest, '\n');
    EXPECT_EQ(std::count(rest.begin(), rest.end(), ' '), 30) << "a blank before each value";

    std::size_t fewestValues = 0;
    std::size_t mostValues = 0;
    for (std::size_t at = rest.find_first_of("0123456789"); at != std::string::npos;) {
        const std::size_t end = std::min(rest.find(' ', at), rest.size());
        const std::string run = rest.substr(at, end - at);
        bool single = IsPossible(run);
        bool pair = false;
        for (std::size_t cut = 1; cut < run.size() && !pair; ++cut)
            pair = IsPossible(run.substr(0, cut)) && IsPossible(run.substr(cut));
        EXPECT_TRUE(single || pair) << "not made of possible values: " << run;
        fewestValues += single || !pair ? 1 : 2;
        mostValues += pair ? 2 : 1;
        at = rest.find_first_of("0123456789", end);
    }
    EXPECT_LE(fewestValues, 30u);
    EXPECT_GE(mostValues, 30u);

    // When the lines come whole in an order where one worker's array work
    // ends before the other's begins, the values are the fixed ones.
    std::vector<std::string> prefixes;
    for (std::size_t start = 0, end; (end = output.find(kLineEnd, start)) != std::string::npos;
         start = end + kLineEnd.size()) {
        const std::string line = output.substr(start, end - start);
        for (const std::string& prefix : {kUnsorted, kSorted, kStarted, kMultiplied})
            if (line.rfind(prefix, 0) == 0 && Occurrences(line, ":") == 1)
                prefixes.push_back(prefix);
    }
    if (prefixes == std::vector<std::string>{kUnsorted, kSorted, kStarted, kMultiplied}) {
        EXPECT_EQ(output, racelab::array_lesson::SortFirstOutput());
    } else if (prefixes == std::vector<std::string>{kStarted, kMultiplied, kUnsorted, kSorted}) {
        EXPECT_EQ(output, racelab::array_lesson::MultiplyFirstOutput());
    }
}

// Runs the program kRuns times through a file and kRuns times through a
// pipe, with and without arguments, and checks each run.
template <class Check>
void RunManyTimes(const char* program, Check check)
{
    for (const auto output : {StandardOutput::File, StandardOutput::Pipe}) {
        for (int run = 0; run < kRuns; ++run) {
            std::vector<std::string> arguments;
            if (run % 2 == 1)
                arguments = {"ignored", "-x"};
            const ProgramResult result = RunProgram({program, arguments, ".", {}, output});
            ASSERT_EQ(result.exitStatus, 0);
            ASSERT_EQ(result.standardError, "");
            check(result.standardOutput);
            if (testing::Test::HasFailure())
                return;
        }
    }
}

TEST(MutuProgramTest, PrintsOnlyWhatTheCriticalSectionAllows)
{
    const std::set<std::string>& allowed = racelab::array_lesson::LockedOutputs();
    ASSERT_TRUE(allowed.count(racelab::array_lesson::SortFirstOutput()));
    RunManyTimes(MUTU_PROGRAM,
                 [&](const std::string& output) { EXPECT_TRUE(allowed.count(output)) << output; });
}

TEST(GalmeeProgramTest, PrintsFourLinesOfPossibleValues)
{
    RunManyTimes(GALMEE_PROGRAM, ExpectGalmeeOutput);
}

// A run of galmee races only when the scheduler happens to switch at the
// right step, so its runs above may all look like mutu's. The explorer runs
// galmee's workers, with galmee's guard, under every schedule with one
// preemption: without a lock some of them must lose a value and leave the
// sorted line unsorted.
TEST(GalmeeProgramTest, ItsWorkersCanRace)
{
    racelab::ExploreOptions options;
    options.maxPreemptions = 1;
    const racelab::Explored explored = racelab::Explore(racelab::SetupOf("none"), options);
    EXPECT_GT(explored.DamagedUpTo(racelab::array_lesson::Damage::ValueLost, 1), 0u);
    EXPECT_GT(explored.DamagedUpTo(racelab::array_lesson::Damage::SortedNotAscending, 1), 0u);
}

// The test's own checker, on outputs that the race can produce: these two
// run no program.
TEST(GalmeeCheckerTest, AcceptsRacedOutputs)
{
    // Captured from real runs: a split line, and a "sorted" line printed
    // after the doublings.
    ExpectGalmeeOutput(
        "Unsortiertes Array:  MultiplyThread gestartet: 345\r\n"
        "Array (Multiply):  1413120 3133440 47104 15744 29760 137216 32768 153856 119296 "
        "5357568\r\n"
        " 3133440 47104 15744 29760 137216 32768 153856 119296 5357568\r\n"
        "Sortiertes Array:  15744 29760 32768 47104 119296 137216 153856 1413120 3133440 "
        "5357568\r\n");
    ExpectGalmeeOutput(
        "Unsortiertes Array:  345 765 23 123 465 67 8 1202 233 654\r\n"
        "MultiplyThread gestartet: \r\n"
        "Array (Multiply):  32768 94208 137216 15744 14912 706560 1904640 83712 391680 "
        "9846784\r\n"
        "Sortiertes Array:  32768 94208 137216 15744 14912 706560 1904640 83712 391680 "
        "9846784\r\n");
    // Two values run together when one thread's value falls between the
    // other's blank and value.
    ExpectGalmeeOutput(
        "Unsortiertes Array:  345 765 23 123 465 67 8 1202 233 654\r\n"
        "Sortiertes Array:  8 23 67 123 233 345 465 654 765MultiplyThread gestartet: \r\n"
        "Array (Multiply):  32768 94208 137216 15744 14912 706560 1904640 83712 391680  "
        "12029846784\r\n\r\n");
}

const std::string kImpossibleValue =
    "MultiplyThread gestartet: \r\n"
    "Unsortiertes Array:  345 765 23 123 465 67 8 1202 233 654\r\n"
    "Sortiertes Array:  8 23 67 123 233 345 465 654 765 1202\r\n"
    "Array (Multiply):  32768 94208 137216 15744 14912 706560 1904640 83712 391680 346\r\n";

TEST(GalmeeCheckerTest, RejectsAValueNoDoublingMakes)
{
    EXPECT_NONFATAL_FAILURE(ExpectGalmeeOutput(kImpossibleValue), "not made of possible values");
}

}  // namespace
