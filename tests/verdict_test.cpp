// What a verdict says of a text, held against the runs that print it:
// every schedule with up to two preemptions, run one by one, each showing
// the damage that its execution decides. A kind is certain only if every
// such run that prints the text shows it; where some show it and some do
// not, it is possible and not certain; where some show it, the verdict
// tells of it. Schedules with more preemptions may print the same text, so
// this can only find a verdict wrong, never prove it right.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "array_placements.h"
#include "execution/execution.h"
#include "exploration.h"
#include "lessons/array/reading/verdict.h"
#include "lessons/array/search/text_search.h"
#include "schedules.h"

namespace {

using namespace racelab;
using namespace racelab::array_lesson;

constexpr int kMostPreemptions = LightOrFull(1, 2);

struct Printings {
    std::vector<DamageSet> damage;  // of each schedule that prints it, each set once
    int fewest = 0;                 // preemptions of the simplest of them
};

// Every output of galmee's workers with at most `most` preemptions, and
// the damage of the schedules that print it.
std::map<std::string, Printings> PrintingsOfEachOutput(int most)
{
    std::map<std::string, Printings> shown;
    ForEachScheduleUpTo(most, [&](const Outcome& outcome, int k) {
        const auto [at, first] = shown.try_emplace(outcome.output, Printings{{}, k});
        auto& sets = at->second.damage;
        if (std::find(sets.begin(), sets.end(), outcome.damage) == sets.end())
            sets.push_back(outcome.damage);
    });
    return shown;
}

const std::map<std::string, Printings>& Shown()
{
    static const auto shown = PrintingsOfEachOutput(kMostPreemptions);
    return shown;
}

// The kinds that a verdict tells of, certain or possible. A lost doubling
// leaves no mark in the text, and the verdict does not tell of it.
constexpr Damage kTold[] = {Damage::LineOrder, Damage::MixedLines, Damage::UnsortedDoubled,
                            Damage::SortedNotAscending, Damage::ValueLost};

// How many of the runs' sets of damage hold the kind.
std::size_t Showing(const std::vector<DamageSet>& sets, Damage damage)
{
    return static_cast<std::size_t>(std::count_if(
        sets.begin(), sets.end(), [&](const DamageSet& set) { return set.Has(damage); }));
}

void CheckVerdict(const std::string& output, const std::vector<DamageSet>& sets,
                  const Verdict& verdict)
{
    SCOPED_TRACE(output);
    for (int kind = 0; kind < kDamageKinds; ++kind) {
        const auto damage = static_cast<Damage>(kind);
        if (verdict.certain.Has(damage)) {
            EXPECT_EQ(Showing(sets, damage), sets.size())
                << DamageText(damage) << " is certain, and a run without it prints the text";
        }
    }
    for (const Damage damage : kTold) {
        const std::size_t showing = Showing(sets, damage);
        if (showing > 0 && showing < sets.size()) {
            EXPECT_TRUE(verdict.possible.Has(damage) && !verdict.certain.Has(damage))
                << DamageText(damage) << ": some runs that print the text show it, some not";
        }
        if (showing > 0) {
            EXPECT_TRUE(verdict.certain.Has(damage) || verdict.possible.Has(damage))
                << DamageText(damage) << ": a run that prints the text shows it, untold";
        }
    }
}

using Entry = std::pair<const std::string, Printings>;

// The texts that runs print differently damaged, all of them; those that
// a schedule with at most `simple` preemptions prints, all of them; and of
// the others, one in `oneIn`, at random.
std::vector<const Entry*> Sample(int simple, unsigned oneIn, unsigned seed)
{
    std::vector<const Entry*> sample;
    std::mt19937 random(seed);
    for (const Entry& entry : Shown())
        if (entry.second.damage.size() > 1 || entry.second.fewest <= simple ||
            random() % oneIn == 0)
            sample.push_back(&entry);
    return sample;
}

// The verdict as racelab gives it, with the search's own limits. A text of
// many preemptions can cost the search seconds: most of these come from
// one.
TEST(VerdictTest, CertainAndPossibleHoldForEveryScheduleUpToTwoPreemptions)
{
    const auto sample = kLightExploration ? Sample(-1, 6, 21) : Sample(1, 2000, 21);
    ASSERT_GT(sample.size(), 40u);
    for (const Entry* entry : sample)
        CheckVerdict(entry->first, entry->second.damage, JudgeText(entry->first));
}

// With the search stopped at once, the sort's lines are read from the text
// alone; what the verdict claims must hold all the same.
TEST(VerdictTest, CertainAndPossibleHoldWhereTheSearchGivesUp)
{
    const TextSearchLimits none{1, 1, 1};
    const auto sample = kLightExploration ? Sample(-1, 3, 22) : Sample(-1, 40, 22);
    ASSERT_GT(sample.size(), 50u);
    for (const Entry* entry : sample)
        CheckVerdict(entry->first, entry->second.damage, JudgeText(entry->first, none));
}

// Runs with many preemptions break into each other's lines in more ways
// than those with two. A kind that the verdict calls certain every run that
// prints the text shows, and so the run that printed it. The order in which
// the lines begin and a line begun before the other's line end the text
// alone shows: what the run shows of them is certain. The search is
// stopped at once.
TEST(VerdictTest, CertainHoldsForTheRunOfManyPreemptionsThatPrintedTheText)
{
    constexpr int kRuns = LightOrFull(100, 1000);
    const TextSearchLimits none{1, 1, 1};
    std::mt19937 random(23);
    Execution execution(SetupOf("none"));
    Outcome outcome;
    for (int i = 0; i < kRuns; ++i) {
        const Schedule made = ManyPreemptions(random, i % 2 == 0);
        execution.Run(made, {}, outcome);
        SCOPED_TRACE(outcome.output);
        const Verdict verdict = JudgeText(outcome.output, none);
        for (int kind = 0; kind < kDamageKinds; ++kind) {
            const auto damage = static_cast<Damage>(kind);
            if (verdict.certain.Has(damage)) {
                EXPECT_TRUE(outcome.damage.Has(damage)) << DamageText(damage) << " is certain";
            }
        }
        for (const Damage damage : {Damage::LineOrder, Damage::MixedLines})
            EXPECT_EQ(verdict.certain.Has(damage), outcome.damage.Has(damage))
                << DamageText(damage);
    }
}

}  // namespace
