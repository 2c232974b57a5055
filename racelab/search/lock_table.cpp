/*
 * Explores each lock placement with a preemption bound that grows while the schedule space stays
 * small, and gathers one row of facts per placement. ExploreGrowing and FewestIn work over every
 * kind in kAllDamage. ExploreEachPlacement runs them with the default Growth and counts outputs
 * against the hashed set from LockedOutputs.
 */
#include "search/lock_table.h"

#include <algorithm>
#include <unordered_set>

#include "search/locked_outputs.h"

namespace racelab {

Grown ExploreGrowing(const Bodies& bodies, ExploreOptions options, const Growth& growth)
{
    Grown grown;
    for (int k = growth.from;; ++k) {
        options.maxPreemptions = k;
        grown.explored = Explore(bodies, options);
        grown.maxPreemptions = k;
        const Explored& explored = grown.explored;
        // everyKind only matters when untilEveryKind is set; it is true once each kind in
        // kAllDamage has a fewest count of 0 or more.
        const bool everyKind = std::all_of(kAllDamage.begin(), kAllDamage.end(),
                                           [&](Damage d) { return explored.Fewest(d) >= 0; });
        if (explored.complete || explored.SchedulesUpTo(k) > kSmallSpace || k >= growth.most ||
            (growth.untilEveryKind && everyKind))
            return grown;
    }
}

FewestPreemptions FewestIn(const Grown& grown)
{
    FewestPreemptions fewest;
    fewest.searched = grown.maxPreemptions;
    fewest.complete = grown.explored.complete;
    for (const Damage damage : kAllDamage)
        fewest.fewest[static_cast<std::size_t>(damage)] = grown.explored.Fewest(damage);
    return fewest;
}

FewestPreemptions SearchFewest(const Bodies& bodies)
{
    return FewestIn(ExploreGrowing(bodies, {}, {1, 6, true}));
}

std::vector<PlacementFacts> ExploreEachPlacement(unsigned threads)
{
    // Outputs are compared by hash, and options.counted points at this set, so it must stay alive
    // across every placement's exploration.
    std::unordered_set<TextHash, TextHashHasher> allowed;
    for (const std::string& output : LockedOutputs())
        allowed.insert(HashText(output));

    std::vector<PlacementFacts> table;
    for (const Placement& placement : Placements()) {
        ExploreOptions options;
        options.threads = threads;
        options.counted = &allowed;
        // The default Growth {2, 6} starts at two preemptions and grows only while the space stays
        // at most kSmallSpace schedules and the bound is below 6.
        const Grown grown = ExploreGrowing(placement.bodies, options, {});
        const Explored& explored = grown.explored;
        PlacementFacts facts;
        facts.placement = &placement;
        facts.fewest = FewestIn(grown);
        // The count is for the last bound reached. For example, if exploration stopped at the
        // first round, it is the space up to 2 preemptions.
        facts.schedules = explored.SchedulesUpTo(grown.maxPreemptions);
        facts.outputs = explored.distinctOutputs;
        facts.allowed = explored.countedOutputs;
        facts.outputsDigest = explored.outputsDigest;
        // Holds only when no explored schedule broke the invariant.
        facts.invariantHeld = explored.invariantBroken == 0;
        facts.simplest = explored.simplest;
        table.push_back(facts);
    }
    return table;
}

}  // namespace racelab
