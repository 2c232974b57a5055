// The search for the schedule behind a text, held against what the
// schedules themselves print: every schedule up to a number of preemptions,
// run one by one, and random schedules with many.

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "array_placements.h"
#include "execution/execution.h"
#include "exploration.h"
#include "lessons/array/search/shapes.h"
#include "lessons/array/search/sort_led.h"
#include "lessons/array/search/text_search.h"
#include "lessons/array/search/text_split.h"
#include "schedules.h"

namespace {

using namespace racelab;
using namespace racelab::array_lesson;

constexpr int kBruteForcePreemptions = LightOrFull(1, 2);
constexpr int kRandomSchedules = LightOrFull(4, 15);

// Every output of galmee's workers with at most `most` preemptions, and the
// fewest with which a schedule prints it.
std::map<std::string, std::size_t> FewestByBruteForce(int most)
{
    std::map<std::string, std::size_t> fewest;
    ForEachScheduleUpTo(most, [&](const Outcome& outcome, int k) {
        fewest.emplace(outcome.output, static_cast<std::size_t>(k));
    });
    return fewest;
}

std::string Printed(const Schedule& schedule)
{
    Execution execution(SetupOf("none"));
    Outcome outcome;
    execution.Run(schedule, {}, outcome);
    return outcome.output;
}

// What the search says of the fewest preemptions holds for every output
// that some schedule with at most two prints: a search that went in any
// other order than the preemptions' would find more, or not prove them.
TEST(SearchTest, FindsTheFewestPreemptionsThatEveryScheduleNeeds)
{
    const auto fewest = FewestByBruteForce(kBruteForcePreemptions);
    std::vector<const std::pair<const std::string, std::size_t>*> sample;
    std::mt19937 random(7);
    for (const auto& entry : fewest)
        if (entry.second < 2 || random() % 400 == 0)
            sample.push_back(&entry);
    ASSERT_GT(sample.size(), 100u);
    for (const auto* entry : sample) {
        const auto& [output, k] = *entry;
        SCOPED_TRACE(output);
        const TextSearchResult found = FindSchedule(SetupOf("none"), output);
        ASSERT_TRUE(found.schedule.has_value());
        EXPECT_EQ(Printed(*found.schedule), output);
        EXPECT_TRUE(found.fewestProven);
        EXPECT_EQ(found.schedule->Preemptions(), k) << Named(*found.schedule);
    }
}

// Stopped at its bound, the search in the order of preemptions claims that
// no schedule with fewer than some number prints the text; each text here
// has a fewest that every schedule up to two preemptions, run one by one,
// gives, and the search is stopped at a share of the states it takes to
// prove that, the last just before it would. Where the search goes on and
// finds a schedule, it prints the text and is the fewest only if said so.
TEST(SearchTest, StoppedAtItsBoundItRulesOutNoMoreThanTheFewest)
{
    const auto fewest = FewestByBruteForce(kBruteForcePreemptions);
    std::size_t preempted = 0;
    for (const auto& [output, k] : fewest) {
        if (k == 0 || preempted++ % LightOrFull(40u, 400u) != 0)
            continue;
        SCOPED_TRACE(output);
        const TextSearchResult whole = FindSchedule(SetupOf("none"), output);
        ASSERT_TRUE(whole.fewestProven);
        for (const std::uint64_t states : {whole.states / 8, whole.states / 2, whole.states - 1}) {
            SCOPED_TRACE(states);
            const TextSearchLimits limits{static_cast<std::size_t>(states), 200'000, 50'000,
                                          300'000};
            const TextSearchResult found = FindSchedule(SetupOf("none"), output, limits);
            EXPECT_LE(found.fewestAtLeast, static_cast<int>(k))
                << "a schedule with " << k << " preemptions prints it";
            if (found.schedule) {
                EXPECT_EQ(Printed(*found.schedule), output);
                if (found.fewestProven) {
                    EXPECT_EQ(found.schedule->Preemptions(), k);
                }
            }
        }
    }
}

// A random schedule with 5 to 30 preemptions, and its output.
std::pair<Schedule, std::string> RandomRun(std::mt19937& random, bool stretch)
{
    const Schedule made = ManyPreemptions(random, stretch);
    return {made, Printed(made)};
}

// What the search tells of a text that a schedule printed: a schedule that
// prints it, or that none was found within its bound; never that none
// prints it, and never fewer preemptions proven than it found.
void CheckFoundOrBound(const std::string& output, const TextSearchResult& found)
{
    EXPECT_FALSE(found.impossible);
    if (!found.schedule)
        return;
    EXPECT_EQ(Printed(*found.schedule), output);
    EXPECT_LE(found.fewestAtLeast, static_cast<int>(found.schedule->Preemptions()));
    if (found.fewestProven) {
        EXPECT_EQ(static_cast<int>(found.schedule->Preemptions()), found.fewestAtLeast);
    }
}

// Runs that take turns at almost every step in a stretch are found.
TEST(SearchTest, FindsTheScheduleOfRunsThatTakeTurnsAtAlmostEveryStep)
{
    std::mt19937 random(11);
    for (int i = 0; i < kRandomSchedules; ++i) {
        const auto [made, output] = RandomRun(random, true);
        SCOPED_TRACE(Named(made) + "\n" + output);
        const TextSearchResult found = FindSchedule(SetupOf("none"), output);
        ASSERT_TRUE(found.schedule.has_value());
        CheckFoundOrBound(output, found);
    }
}

// The search led by the sort, stopped at a limit and gone on with higher
// ones, comes at each limit to the end that a search begun afresh with
// that limit comes to: the same schedule, or none, after the same count of
// states. Texts of random runs, in the search's own order and another,
// each limit passed on the way to the schedule or to the end.
TEST(SearchTest, TheSearchLedByTheSortGoesOnAsIfItBeganAfresh)
{
    const std::vector<std::size_t> limits{1, 40, 300, 2'000, 9'000, 40'000};
    std::mt19937 random(23);
    int stopped = 0;
    int found = 0;
    for (int i = 0; i < LightOrFull(4, 10); ++i) {
        const auto [made, output] = RandomRun(random, i % 2 == 0);
        const TextSplit split(output, WorkerShapes());
        ASSERT_TRUE(split.Possible());
        const auto ways = split.Ways(4096);
        const Prospects prospects =
            ways ? Prospects(*ways, WorkerShapes()) : Prospects(split, WorkerShapes());
        for (const std::uint64_t seed : {0u, 5u}) {
            SCOPED_TRACE(Named(made) + " seed " + std::to_string(seed));
            SortLedSearch search(SetupOf("none"), output, prospects, seed);
            std::uint64_t searched = 0;
            for (const std::size_t limit : limits) {
                SCOPED_TRACE(limit);
                const SortLedResult goneOn = search.Run(limit);
                const SortLedResult afresh =
                    SearchLedBySort(SetupOf("none"), output, prospects, limit, seed);
                EXPECT_EQ(goneOn.ended, afresh.ended);
                EXPECT_EQ(goneOn.choices, afresh.choices);
                EXPECT_EQ(goneOn.states, afresh.states);
                EXPECT_EQ(goneOn.states, searched + goneOn.newStates);
                searched = goneOn.states;
                if (goneOn.ended != SortLedResult::Ended::Limit) {
                    found += goneOn.ended == SortLedResult::Ended::Found ? 1 : 0;
                    break;
                }
                ++stopped;
            }
        }
    }
    // Most stop at some limits before they come to a schedule.
    EXPECT_GT(stopped, 2 * LightOrFull(4, 10));
    EXPECT_GT(found, 0);
}

// What one worker did in a run, step by step: the element it read or
// wrote and the value, or the text it inserted.
std::vector<std::string> StepsOf(const Schedule& schedule, Worker worker)
{
    Execution execution(SetupOf("none"));
    Outcome outcome;
    RunOptions options;
    options.trace = true;
    execution.Run(schedule, options, outcome);
    std::vector<std::string> steps;
    for (const Event& event : outcome.events) {
        if (event.thread != worker)
            continue;
        if (event.kind == Event::Insert)
            steps.push_back(
                "inserts " +
                outcome.output.substr(event.textBegin, event.textEnd - event.textBegin));
        else
            steps.push_back(std::string(event.kind == Event::Read ? "reads [" : "writes [") +
                            std::to_string(event.index) + "] = " + std::to_string(event.value));
    }
    return steps;
}

// A schedule that the depth-first search finds has preemptions to spare,
// and is compacted: its steps that depend on each other keep their order,
// and so each worker takes the same steps, reading and writing the same
// values, and the text is the same. Random schedules with many
// preemptions, compacted, replayed step by step; nearly all of them switch
// between steps on different elements somewhere, and have fewer
// preemptions compacted.
TEST(SearchTest, ACompactedScheduleReadsAndWritesWhatTheScheduleDid)
{
    std::mt19937 random(19);
    constexpr int kSchedules = LightOrFull(200, 1000);
    int compacted = 0;
    for (int i = 0; i < kSchedules; ++i) {
        const Schedule made = ManyPreemptions(random, i % 2 == 0);
        SCOPED_TRACE(Named(made));
        const auto fewer = Compacted(SetupOf("none"), made, Printed(made));
        if (!fewer)
            continue;
        ++compacted;
        EXPECT_LT(fewer->Preemptions(), made.Preemptions());
        for (const Worker worker : {kSort, kMultiply})
            EXPECT_EQ(StepsOf(*fewer, worker), StepsOf(made, worker)) << Named(*fewer);
    }
    EXPECT_GT(compacted, kSchedules * 3 / 4);
}

#ifndef LIGHT_EXPLORATION  // a text not found costs the search's whole bound
// A text whose values leave eight ways to split it between the workers:
// one is found in a few thousand states, five are ruled out in fewer than
// a million, and two are not decided in millions. The ways take turns, so
// the easy one is not held up by the hard ones (searched way after way, it
// took 9.6 million states).
TEST(SearchTest, AWayHardToRuleOutDoesNotHoldUpOneEasyToFind)
{
    const Schedule made =
        Preempting(kMultiply, {6, 86, 112, 137, 179, 212, 247, 273, 314, 316, 357, 363, 398, 432});
    const std::string output = Printed(made);
    const TextSearchResult found = FindSchedule(SetupOf("none"), output);
    ASSERT_TRUE(found.schedule.has_value());
    CheckFoundOrBound(output, found);
    EXPECT_LT(found.states, 3'000'000u);
}

// Preemptions anywhere make the hardest texts: the search finds most, and
// of those it does not it claims nothing.
TEST(SearchTest, ClaimsNothingFalseOfRunsPreemptedAnywhere)
{
    std::mt19937 random(13);
    for (int i = 0; i < kRandomSchedules; ++i) {
        const auto [made, output] = RandomRun(random, false);
        SCOPED_TRACE(Named(made) + "\n" + output);
        CheckFoundOrBound(output, FindSchedule(SetupOf("none"), output));
    }
}
#endif

}  // namespace
