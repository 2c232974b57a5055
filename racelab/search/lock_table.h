#pragma once

// How much lock is enough: every placement of the lock (placements.h)
// explored on its own, the whole space where the placement makes it small
// enough and every schedule with at most two preemptions otherwise.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "execution/placements.h"
#include "search/explorer.h"

namespace racelab {

struct PlacementFacts {
    const Placement* placement = nullptr;
    int searched = 0;       // every schedule with at most this many preemptions
    bool complete = false;  // which is every schedule there is
    std::uint64_t schedules = 0;
    std::uint64_t outputs = 0;  // distinct
    std::uint64_t allowed = 0;  // of them, outputs that mutu's lock allows
    TextHash outputsDigest;
    // For each kind of damage, the fewest preemptions with which a schedule
    // shows it, or -1, and the simplest such schedule.
    std::array<int, kDamageKinds> fewest{};
    std::array<std::optional<Schedule>, kDamageKinds> simplest;
    bool invariantHeld = true;
};

// One row for each placement, in the order of the table.
std::vector<PlacementFacts> ExploreEachPlacement(unsigned threads);

}  // namespace racelab
