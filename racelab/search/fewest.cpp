/*
 * Explores a setup's schedules with a preemption bound that grows by one each round, then reads
 * off for each damage kind the fewest preemptions that show it. ExploreGrowing keeps the last
 * exploration and its bound, FewestIn copies the per-kind results out of it, and SearchFewest
 * chains the two.
 */
#include "search/fewest.h"

namespace racelab {

Grown ExploreGrowing(const Setup& setup, ExploreOptions options, const Growth& growth)
{
    Grown grown;
    // Each round explores again from scratch with the larger bound, and the loop body runs at
    // least once even when from exceeds most.
    for (int k = growth.from;; ++k) {
        options.maxPreemptions = k;
        grown.explored = Explore(setup, options);
        grown.maxPreemptions = k;
        const Explored& explored = grown.explored;
        bool everyKind = true;
        for (std::size_t kind = 0; kind < growth.kinds; ++kind)
            everyKind = everyKind && explored.Fewest(static_cast<int>(kind)) >= 0;
        if (explored.complete || explored.SchedulesUpTo(k) > kSmallSpace || k >= growth.most ||
            (growth.untilEveryKind && everyKind))
            return grown;
    }
}

FewestPreemptions FewestIn(const Grown& grown, std::size_t kinds)
{
    FewestPreemptions fewest;
    fewest.searched = grown.maxPreemptions;
    fewest.complete = grown.explored.complete;
    // Kinds at or past `kinds` stay at -1, the value for a kind that none shows.
    fewest.fewest.fill(-1);
    for (std::size_t kind = 0; kind < kinds; ++kind)
        fewest.fewest[kind] = grown.explored.Fewest(static_cast<int>(kind));
    return fewest;
}

FewestPreemptions SearchFewest(const Setup& setup, std::size_t kinds)
{
    return FewestIn(ExploreGrowing(setup, {}, {1, 6, true, kinds}), kinds);
}

}  // namespace racelab
