#pragma once

// Visits every schedule of a lesson's threads with at most a given number
// of preemptions, every start order (iterative context bounding: a
// schedule's children add one switch after its last one, and only
// preemptions count against the bound), and tallies what the runs printed
// and what went wrong in them, as the lesson's observer decides it. A
// child runs only from its last switch on: its parent's run was copied
// there (RunCopy), where the system allows it; elsewhere each schedule
// runs from the start.

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <unordered_set>

#include "execution/execution.h"
#include "execution/text_hash.h"

namespace racelab {

struct ExploreOptions {
    int maxPreemptions = 2;
    unsigned threads = 1;
    bool keepOutputs = false;  // keep each distinct text, for small spaces
    // A schedule that adds a switch to another goes on from a copy of the
    // other's run where it can, rather than running again what both do
    // before the switch; the counts are the same either way.
    bool reuseRuns = true;
    // When set, counts the distinct outputs whose hash is in it.
    const std::unordered_set<TextHash, TextHashHasher>* counted = nullptr;
};

struct Explored {
    // Indexed by the number of preemptions k, 0 to the most seen.
    std::vector<std::uint64_t> schedules;                       // with exactly k
    std::vector<std::uint64_t> newOutputs;                      // distinct outputs that need k
    std::array<std::vector<std::uint64_t>, kMaxKinds> damaged;  // [kind][k]
    // The simplest schedule (Simpler()) that shows each kind.
    std::array<std::optional<Schedule>, kMaxKinds> simplest;
    std::uint64_t invariantBroken = 0;
    std::optional<Schedule> simplestBroken;
    // No schedule has more preemptions than were visited.
    bool complete = false;
    std::set<std::string> outputs;  // with ExploreOptions::keepOutputs
    std::uint64_t distinctOutputs = 0;
    // The distinct outputs in ExploreOptions::counted.
    std::uint64_t countedOutputs = 0;
    // The sum of the distinct outputs' hashes, lane by lane: equal sums
    // mean, but for a chance of about 2^-64, the same outputs.
    TextHash outputsDigest;

    std::uint64_t SchedulesUpTo(int k) const;
    std::uint64_t OutputsUpTo(int k) const;
    std::uint64_t DamagedUpTo(int damage, int k) const;
    // The fewest preemptions with which a visited schedule shows the
    // damage, or -1 when none does.
    int Fewest(int damage) const;
    // The same for a lesson's own enumeration of its kinds.
    template <class Kind>
    std::uint64_t DamagedUpTo(Kind damage, int k) const
    {
        return DamagedUpTo(static_cast<int>(damage), k);
    }
    template <class Kind>
    int Fewest(Kind damage) const
    {
        return Fewest(static_cast<int>(damage));
    }
    // Some visited schedule shows some kind of damage.
    bool Damaged() const;
};

Explored Explore(const Setup& setup, const ExploreOptions& options);

// The explored outputs measured against what the reference program may
// print, as worked out apart from running it; needs
// ExploreOptions::keepOutputs.
struct LockCheck {
    std::size_t reached = 0;  // allowed outputs that some schedule prints
    std::size_t outside = 0;  // outputs that are not allowed
    // No output outside, no damage, no broken invariant, and, when the
    // whole space was searched, every allowed output reached.
    bool holds = false;
};

LockCheck CheckLock(const Explored& explored, const std::set<std::string>& allowed);

}  // namespace racelab
