#include "search/lock_table.h"

#include <unordered_set>

#include "search/locked_outputs.h"

namespace racelab {

namespace {

// Beyond two preemptions, the space of a placement is explored further only
// while it stays this small: mutu's whole space takes three.
constexpr std::uint64_t kSmallSpace = 5000;

}  // namespace

std::vector<PlacementFacts> ExploreEachPlacement(unsigned threads)
{
    std::unordered_set<TextHash, TextHashHasher> allowed;
    for (const std::string& output : LockedOutputs())
        allowed.insert(HashText(output));

    std::vector<PlacementFacts> table;
    for (const Placement& placement : Placements()) {
        ExploreOptions options;
        options.threads = threads;
        options.counted = &allowed;
        Explored explored;
        for (int k = 2;; ++k) {
            options.maxPreemptions = k;
            explored = Explore(placement.bodies, options);
            if (explored.complete || explored.SchedulesUpTo(k) > kSmallSpace || k == 6)
                break;
        }
        PlacementFacts facts;
        facts.placement = &placement;
        facts.searched = options.maxPreemptions;
        facts.complete = explored.complete;
        facts.schedules = explored.SchedulesUpTo(options.maxPreemptions);
        facts.outputs = explored.distinctOutputs;
        facts.allowed = explored.countedOutputs;
        facts.outputsDigest = explored.outputsDigest;
        facts.invariantHeld = explored.invariantBroken == 0;
        for (int kind = 0; kind < kDamageKinds; ++kind) {
            const auto damage = static_cast<Damage>(kind);
            auto& fewest = facts.fewest[static_cast<std::size_t>(kind)];
            fewest = -1;
            for (int k = 0; k <= options.maxPreemptions && fewest < 0; ++k)
                if (explored.DamagedUpTo(damage, k) > 0)
                    fewest = k;
            facts.simplest[static_cast<std::size_t>(kind)] =
                explored.simplest[static_cast<std::size_t>(kind)];
        }
        table.push_back(facts);
    }
    return table;
}

}  // namespace racelab
