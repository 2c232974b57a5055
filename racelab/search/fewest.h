#pragma once

// The fewest preemptions with which a schedule shows each kind of damage,
// found by exploring with a growing bound: the whole space where the
// variant's locks make it small enough, else every schedule with at most a
// few preemptions.

#include <array>
#include <cstddef>
#include <cstdint>

#include "search/explorer.h"

namespace racelab {

// How far the schedules of a variant were searched, and the fewest
// preemptions with which one of them shows each kind of damage.
struct FewestPreemptions {
    int searched = 0;                     // every schedule with at most this many preemptions
    bool complete = false;                // which is every schedule there is
    std::array<int, kMaxKinds> fewest{};  // -1 for a kind that none shows

    int Of(int damage) const { return fewest[static_cast<std::size_t>(damage)]; }
};

// How ExploreGrowing searches: with at most `from` preemptions, then one
// more at a time while the space stays small (at most kSmallSpace
// schedules) and up to `most`, until every schedule there is was visited
// or, with `untilEveryKind`, every one of the `kinds` kinds of damage has
// shown.
struct Growth {
    int from = 2;
    int most = 6;
    bool untilEveryKind = false;
    std::size_t kinds = 0;
};
inline constexpr std::uint64_t kSmallSpace = 5000;
// The bound up to which an exploration grows that is to visit every
// schedule of a small program.
inline constexpr int kMostPreemptions = 32;
inline constexpr Growth kUntilEverySchedule{0, kMostPreemptions, false, 0};

// The last, widest exploration, with its bound in maxPreemptions.
struct Grown {
    Explored explored;
    int maxPreemptions = 0;
};

Grown ExploreGrowing(const Setup& setup, ExploreOptions options, const Growth& growth);

// The fewest preemptions for each of the kinds in a grown exploration.
FewestPreemptions FewestIn(const Grown& grown, std::size_t kinds);

// The fewest preemptions for each of the kinds, searched only as far as it
// takes to find every kind that shows (where play needs them).
FewestPreemptions SearchFewest(const Setup& setup, std::size_t kinds);

}  // namespace racelab
