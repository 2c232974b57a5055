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

// How far the schedules of a placement were searched, and the fewest
// preemptions with which one of them shows each kind of damage.
struct FewestPreemptions {
    int searched = 0;                        // every schedule with at most this many preemptions
    bool complete = false;                   // which is every schedule there is
    std::array<int, kDamageKinds> fewest{};  // -1 for a kind that none shows

    int Of(Damage damage) const { return fewest[static_cast<std::size_t>(damage)]; }
};

// How far ExploreGrowing searches: with at most `from` preemptions, then
// one more at a time while the space stays small (at most kSmallSpace
// schedules) and up to `most`, until every schedule there is was visited
// or, with `untilEveryKind`, every kind of damage has shown.
struct Growth {
    int from = 2;
    int most = 6;
    bool untilEveryKind = false;
};
inline constexpr std::uint64_t kSmallSpace = 5000;

// The last, widest exploration, with its bound in maxPreemptions.
struct Grown {
    Explored explored;
    int maxPreemptions = 0;
};

Grown ExploreGrowing(const Bodies& bodies, ExploreOptions options, const Growth& growth);

// The fewest preemptions for each kind in a grown exploration.
FewestPreemptions FewestIn(const Grown& grown);

// The placement's fewest preemptions for each kind, searched only as far
// as it takes to find every kind that shows (where play needs them).
FewestPreemptions SearchFewest(const Bodies& bodies);

struct PlacementFacts {
    const Placement* placement = nullptr;
    FewestPreemptions fewest;
    std::uint64_t schedules = 0;
    std::uint64_t outputs = 0;  // distinct
    std::uint64_t allowed = 0;  // of them, outputs that mutu's lock allows
    TextHash outputsDigest;
    // For each kind of damage, the simplest schedule that shows it.
    std::array<std::optional<Schedule>, kDamageKinds> simplest;
    bool invariantHeld = true;
};

// One row for each placement, in the order of the table.
std::vector<PlacementFacts> ExploreEachPlacement(unsigned threads);

}  // namespace racelab
