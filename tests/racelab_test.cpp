// The interleaving explorer on the workers' own code: what each variant can
// print, what the lock rules out, and finding the schedule behind an output.

#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <string>

#include "array_placements.h"
#include "array_steps.h"
#include "exploration.h"
#include "lessons/array/causes.h"
#include "lessons/array/reading/locked_outputs.h"
#include "lessons/array/reading/output_reading.h"
#include "lessons/array/reading/text_form.h"
#include "lessons/array/reading/verdict.h"
#include "lessons/array/search/text_search.h"
#include "lessons/array/values.h"
#include "schedules.h"
#include "search/explorer.h"
#include "views/narrate.h"

namespace {

using namespace racelab;
using namespace racelab::array_lesson;

Explored ExploreUpTo(const Setup& setup, int maxPreemptions)
{
    ExploreOptions options;
    options.maxPreemptions = maxPreemptions;
    options.keepOutputs = true;
    return Explore(setup, options);
}

// Outputs of real runs of galmee, each printed by a race, with the fewest
// preemptions that print them.
const struct {
    std::string text;
    std::size_t preemptions;
} kRecordedRaces[] = {
    // The multiply worker ran whole in the middle of the unsorted line.
    {"Unsortiertes Array:  345 765 23 123 465 67MultiplyThread gestartet: \r\n"
     "Array (Multiply):  1413120 3133440 47104 15744 29760 137216 32768 153856 119296 5357568\r\n"
     " 32768 153856 119296 5357568\r\n"
     "Sortiertes Array:  15744 29760 32768 47104 119296 137216 153856 1413120 3133440 5357568\r\n",
     1},
    // The sort was done before the doublings began, but printed after them.
    {"Unsortiertes Array:  345 765 23 123 465 67 8 1202 233 654\r\n"
     "MultiplyThread gestartet: \r\n"
     "Array (Multiply):  32768 94208 137216 15744 14912 706560 1904640 83712 391680 9846784\r\n"
     "Sortiertes Array:  32768 94208 137216 15744 14912 706560 1904640 83712 391680 9846784\r\n",
     1},
    // The first line split by the other worker's twice.
    {"Unsortiertes Array:  MultiplyThread gestartet: 345\r\n"
     "Array (Multiply):  1413120 3133440 47104 15744 29760 137216 32768 153856 119296 5357568\r\n"
     " 3133440 47104 15744 29760 137216 32768 153856 119296 5357568\r\n"
     "Sortiertes Array:  15744 29760 32768 47104 119296 137216 153856 1413120 3133440 5357568\r\n",
     3},
};

// Every write of every run is checked against the values an element can
// hold, and the searches look up how each comes about; here against the
// values made by doubling each initial value, with every way that makes
// each, and against their neighbours, which a table lookup could mistake
// for them.
TEST(ValuesTest, AValueIsPossibleExactlyWhenDoublingAnInitialValueGivesIt)
{
    std::map<std::uint32_t, std::vector<std::pair<int, int>>> ways;  // origin, doublings
    for (std::size_t origin = 0; origin < kArraySize; ++origin) {
        std::uint32_t value = kInitialValues[origin];
        for (int doublings = 0; doublings <= kDoublings; ++doublings, value *= 2u)
            ways[value].emplace_back(static_cast<int>(origin), doublings);
    }
    std::set<std::uint32_t> candidates;
    for (const auto& way : ways) {
        const std::uint32_t value = way.first;
        candidates.insert({value, value + 1u, value - 1u, value ^ 0x80000000u, value * 3u});
    }
    for (std::uint32_t value = 0; value < 2000; ++value)
        candidates.insert(value);
    for (const std::uint32_t value : candidates) {
        SCOPED_TRACE(value);
        const auto found = ways.find(value);
        const std::vector<std::pair<int, int>> expected =
            found != ways.end() ? found->second : std::vector<std::pair<int, int>>{};
        EXPECT_EQ(IsPossibleValue(value), !expected.empty());
        std::vector<std::pair<int, int>> lineages;
        for (const Lineage& lineage : LineagesOf(value))
            lineages.emplace_back(lineage.origin, lineage.doublings);
        EXPECT_EQ(lineages, expected);
    }
}

TEST(ExploreTest, WithoutPreemptionEachStartOrderPrintsItsFixedLines)
{
    for (const auto& [name, bodies] :
         {std::pair{"galmee", SetupOf("none")}, std::pair{"mutu", SetupOf("whole")}}) {
        SCOPED_TRACE(name);
        const Explored explored = ExploreUpTo(bodies, 0);
        EXPECT_EQ(explored.SchedulesUpTo(0), 2u);
        EXPECT_EQ(explored.outputs,
                  (std::set<std::string>{SortFirstOutput(), MultiplyFirstOutput()}));
    }
}

TEST(ExploreTest, TheLockAllowsExactlyItsOutputsAndNoDamage)
{
    const Explored explored = ExploreUpTo(SetupOf("whole"), 3);
    EXPECT_TRUE(explored.complete) << "three preemptions reach every schedule";
    EXPECT_EQ(LockedOutputs().size(), 970u);
    EXPECT_EQ(explored.outputs, LockedOutputs());
    EXPECT_EQ(explored.invariantBroken, 0u);
    EXPECT_TRUE(CheckLock(explored, LockedOutputs()).holds);
}

TEST(ExploreTest, OnePreemptionWithoutTheLockShowsEveryKindOfDamage)
{
    ExploreOptions options;
    options.maxPreemptions = 1;
    const Explored explored = Explore(SetupOf("none"), options);
    // 2 schedules without preemption, and one for each step but the last of
    // the first worker to run: 213 for the sort, 233 for the multiply worker.
    EXPECT_EQ(explored.SchedulesUpTo(1), 448u);
    EXPECT_EQ(explored.OutputsUpTo(1), 343u);
    EXPECT_EQ(explored.DamagedUpTo(Damage::ValueLost, 1), 91u);
    for (int kind = 0; kind < kDamageKinds; ++kind) {
        SCOPED_TRACE(DamageText(static_cast<Damage>(kind)));
        EXPECT_GT(explored.DamagedUpTo(static_cast<Damage>(kind), 1), 0u);
        EXPECT_EQ(explored.DamagedUpTo(static_cast<Damage>(kind), 0), 0u);
    }
    EXPECT_EQ(explored.invariantBroken, 0u);
    EXPECT_FALSE(explored.complete);
}

TEST(ExecutionTest, ALostValueIsToldWithTheStepsThatLostIt)
{
    // The multiply worker reads [6] = 8, the sort runs to its end, and the
    // doubling writes 16 over the 465 that the sort left there.
    const Schedule schedule = Preempting(kMultiply, {3});
    Execution execution(SetupOf("none"));
    Outcome traced;
    RunOptions options;
    options.trace = true;
    execution.Run(schedule, options, traced);

    EXPECT_TRUE(traced.damage.Has(Damage::ValueLost));
    EXPECT_FALSE(traced.damage.Has(Damage::SortedNotAscending));
    EXPECT_EQ(traced.values,
              (std::vector<std::uint32_t>{32768, 94208, 137216, 15744, 14912, 706560, 32768, 83712,
                                          391680, 9846784}));
    const std::string told = Narrate(ArrayLesson(), schedule, traced,
                                     ArrayLesson().FindCauses(Placement("none"), traced));
    for (const char* part :
         {"starts doubling [6]: reads [6] = 8",
          "multiply reads [6] = 8 (step 3); the sort then writes [6] 3 times, leaving 465 "
          "there (steps 59 to 160); then multiply writes 16 over 465 (step 218), from "
          "what it read before: 465 is lost."})
        EXPECT_NE(told.find(part), std::string::npos) << part << "\n" << told;
}

// The causes as the narrative tells them, with the steps and values of the
// run; where a pass swaps an element with itself, it reads and writes that
// element twice.
TEST(ExecutionTest, TheNarrativeTellsTheCauseThatTheRunShows)
{
    const struct {
        std::uint32_t preemption;  // the sort first, preempted after this step
        Damage damage;
        std::string told;
    } cases[] = {
        {40, Damage::SortedNotAscending,
         "the pass for [0] compares [3] = 123 (step 39) with [2] = 23 (step 40) and keeps [2] as "
         "the smaller; multiply then doubles [3] to 15744 and [2] to 47104 (steps 48 to 210), and "
         "the pass never compares [3] again. It places 29760 at [0] (step 289): [0] = 29760 is "
         "printed (step 419) before [1] = 15744, which is smaller."},
        {114, Damage::DoublingLost,
         "sort reads [3] = 123 (step 114); multiply then doubles [3] 7 times, up to 15744"},
    };
    for (const auto& c : cases) {
        const Schedule schedule = Preempting(kSort, {c.preemption});
        SCOPED_TRACE(Named(schedule));
        Execution execution(SetupOf("none"));
        Outcome traced;
        RunOptions options;
        options.trace = true;
        execution.Run(schedule, options, traced);
        ASSERT_TRUE(traced.damage.Has(c.damage));
        const std::string told = Narrate(ArrayLesson(), schedule, traced,
                                         ArrayLesson().FindCauses(Placement("none"), traced));
        EXPECT_NE(told.find(c.told), std::string::npos) << told;
    }
}

TEST(SearchTest, FindsTheScheduleBehindARecordedRaceAndReplaysIt)
{
    for (const auto& race : kRecordedRaces) {
        SCOPED_TRACE(race.text);
        const TextSearchResult found = FindSchedule(SetupOf("none"), race.text);
        ASSERT_TRUE(found.schedule.has_value());
        EXPECT_TRUE(found.fewestProven);
        EXPECT_EQ(found.schedule->Preemptions(), race.preemptions) << Named(*found.schedule);

        Execution execution(SetupOf("none"));
        Outcome outcome;
        execution.Run(*found.schedule, {}, outcome);
        EXPECT_EQ(outcome.output, race.text);
        EXPECT_FALSE(JudgeText(race.text).locked);
    }
}

TEST(SearchTest, ATextNoScheduleCanPrintIsNotFound)
{
    const std::string sortFirst = SortFirstOutput();
    // A doubled value where none can stand.
    std::string wrongValue = sortFirst;
    wrongValue.replace(wrongValue.rfind("9846784"), 7, "346");
    EXPECT_TRUE(Unprintable(wrongValue).has_value());

    // Well formed, but the sorted line not ascending, with no doubling
    // under way while the sort worked.
    std::string notAscending = sortFirst;
    notAscending.replace(notAscending.find("8 23 67"), 4, "23 8");
    EXPECT_FALSE(Unprintable(notAscending).has_value());
    const TextSearchResult found = FindSchedule(SetupOf("none"), notAscending);
    EXPECT_FALSE(found.schedule.has_value());
    EXPECT_TRUE(found.impossible);

    // Split between the workers only in ways where they read some element
    // apart after both had made their last writes: no way is left to
    // search, and judging it must not divide its budget among none.
    const std::string readsDisagree =
        "Unsortiertes Array:  345 765 23 MultiplyThread gestartet: 123 465 67 8 \r\n"
        "1202Array (Multiply):  1413120  119296 5357568\r\n"
        "Sortiertes Array:  15744 297603133440 32768 47104 119296  137216 153856 1413120 "
        "6266880 5357568\r\n"
        "32768 47104 119296 137216 153856 1413120 3133440 5357568\r\n";
    EXPECT_FALSE(Unprintable(readsDisagree).has_value());
    EXPECT_TRUE(FindSchedule(SetupOf("none"), readsDisagree).impossible);
    EXPECT_FALSE(JudgeText(readsDisagree).locked);
}

TEST(VerdictTest, JudgesOutputsByWhatTheirTextShows)
{
    const struct {
        std::string output;
        bool locked;
        std::set<Damage> certain;
    } cases[] = {
        {SortFirstOutput(), true, {}},
        {MultiplyFirstOutput(), true, {}},
        {kRecordedRaces[0].text,
         false,
         {Damage::LineOrder, Damage::MixedLines, Damage::UnsortedDoubled}},
        {kRecordedRaces[1].text, false, {Damage::LineOrder, Damage::SortedNotAscending}},
        {"Unsortiertes Array:  345 765 23 123 465 67 8 1202 233 654\r\n"
         "MultiplyThread gestartet: \r\n"
         "Sortiertes Array:  8 23 67 123 233 345 465 654 765 1202Array (Multiply):  32768\r\n"
         " 94208 137216 15744 14912 706560 1904640 83712 391680 9846784\r\n",
         false,
         {Damage::MixedLines}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        const Verdict verdict = JudgeText(c.output);
        EXPECT_EQ(verdict.locked, c.locked);
        EXPECT_TRUE(verdict.wellFormed);
        for (int kind = 0; kind < kDamageKinds; ++kind) {
            const auto damage = static_cast<Damage>(kind);
            EXPECT_EQ(verdict.certain.Has(damage), c.certain.count(damage) > 0)
                << DamageText(damage);
        }
        EXPECT_EQ(VerdictText(ArrayLesson(), verdict) == "as with the lock", c.locked);
    }
    EXPECT_FALSE(JudgeText("Sortiertes Array:  1 2 3\r\n").wellFormed);
}

// A worker's array line is open from its prefix to its line end: the
// other's line begun in between, even after all ten of its values, is
// mixed into it. Each text here is a real output: the multiply worker's
// line begun after nine or ten values of the unsorted line, or after its
// line end, and the sorted line after nine or ten of the multiply worker's;
// the one whose two array lines share a line is marked so.
TEST(VerdictTest, ALineBegunBeforeTheOthersLineEndIsMixed)
{
    const std::string unsorted = "Unsortiertes Array:  345 765 23 123 465 67 8 1202 233";  // 654
    const std::string doubled =
        "1413120 3133440 47104 15744 29760 137216 32768 153856 119296";  // and 5357568
    const std::string sorted =
        "Sortiertes Array:  15744 29760 32768 47104 119296 137216 153856 1413120 3133440 "
        "5357568\r\n";
    const struct {
        const char* name;
        std::string output;
        bool mixed;
        bool markedTwoInOne;
    } cases[] = {
        {"multiply's line after 9 of the unsorted values",
         unsorted + "MultiplyThread gestartet: \r\nArray (Multiply):  " + doubled +
             " 5357568\r\n 5357568\r\n" + sorted,
         true, false},
        {"multiply's line after 10 of the unsorted values, before their line end",
         unsorted + " 654MultiplyThread gestartet: \r\nArray (Multiply):  " + doubled +
             " 5357568\r\n\r\n" + sorted,
         true, false},
        {"multiply's line right after 10 of the unsorted values, in their line",
         "MultiplyThread gestartet: \r\n" + unsorted + " 654Array (Multiply):  " + doubled +
             " 5357568\r\n\r\n" + sorted,
         true, true},
        {"multiply's line after the unsorted line's end, the sorted line after multiply's",
         unsorted + " 654\r\nMultiplyThread gestartet: \r\nArray (Multiply):  " + doubled +
             " 5357568\r\n" + sorted,
         false, false},
        {"the sorted line after 9 of multiply's values",
         unsorted + " 654MultiplyThread gestartet: \r\nArray (Multiply):  " + doubled + "\r\n" +
             sorted + " 5357568\r\n",
         true, false},
        {"the sorted line after 10 of multiply's values, before their line end",
         unsorted + " 654MultiplyThread gestartet: \r\nArray (Multiply):  " + doubled +
             " 5357568\r\n" + sorted + "\r\n",
         true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(FindSchedule(SetupOf("none"), c.output).schedule.has_value()) << c.output;
        EXPECT_EQ(JudgeText(c.output).certain.Has(Damage::MixedLines), c.mixed);
        EXPECT_EQ(MarkedLines(c.output).find("two workers' array lines in one") !=
                      std::string::npos,
                  c.markedTwoInOne);
    }
}

// A terminal copy drops the blank at the end of every line, the first
// line's too: an output that begins "MultiplyThread gestartet: " is still
// found in the copy, with or without the prompt above it.
TEST(ReadingTest, ATerminalCopyWhoseFirstLineLostItsBlankIsStillAnOutput)
{
    const std::string output = MultiplyFirstOutput();
    ASSERT_TRUE(output.starts_with("MultiplyThread gestartet: \r\n"));
    std::string copy;
    for (std::size_t at = 0; at < output.size(); ++at) {
        if (output.compare(at, 3, " \r\n") == 0)
            ++at;
        if (output[at] != '\r')
            copy += output[at];
    }
    for (const std::string& above :
         {std::string(), std::string("lea@host:~/threads$ ./galmee\n")}) {
        SCOPED_TRACE(above);
        const Reading reading = ReadOutput(above + copy);
        ASSERT_FALSE(reading.candidates.empty()) << reading.reason;
        EXPECT_EQ(reading.candidates.front().text, output);
    }
}

// A kind that the text shows for certain is shown by every run that prints
// it, so by the run it came from; and a kind of the sort's lines that a
// run shows is at least possible for its text.
TEST(VerdictTest, WhatIsCertainTheRunShows)
{
    constexpr int kRuns = LightOrFull(8, 40);
    std::mt19937 random(12);
    Execution execution(SetupOf("none"));
    Outcome outcome;
    for (int run = 0; run < kRuns; ++run) {
        const Worker first = random() % 2 == 0 ? kSort : kMultiply;
        const Schedule schedule = Preempting(first, {static_cast<std::uint32_t>(random() % 440)});
        SCOPED_TRACE(Named(schedule));
        execution.Run(schedule, {}, outcome);
        const Verdict verdict = JudgeText(outcome.output);
        for (int kind = 0; kind < kDamageKinds; ++kind) {
            const auto damage = static_cast<Damage>(kind);
            if (verdict.certain.Has(damage)) {
                EXPECT_TRUE(outcome.damage.Has(damage)) << DamageText(damage);
            }
        }
        for (const Damage damage : {Damage::UnsortedDoubled, Damage::SortedNotAscending}) {
            if (outcome.damage.Has(damage)) {
                EXPECT_TRUE(verdict.certain.Has(damage) || verdict.possible.Has(damage))
                    << DamageText(damage);
            }
        }
    }
}

}  // namespace
