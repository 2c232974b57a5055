#pragma once

// Every schedule of a small program, without a bound on preemptions: the
// runs' states as a graph. A state is all that decides a run from there on
// (Moment::state), so two schedules that reach the same state go on alike,
// and the search runs on from each state once. Each run starts from the
// beginning and replays the choices that lead to a state not yet visited;
// from every new state it runs on with the running thread where it can go
// on, and keeps every other choice for a run of its own.
//
// From the graph come, exactly: how many schedules there are and how many
// end in each way, every output, the kinds of damage that some schedule
// shows and the fewest preemptions for each, with a schedule that shows it
// so.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "execution/execution.h"
#include "execution/text_hash.h"

namespace racelab {

// A count of schedules: exact while below 2^64, and saturated there.
class ScheduleCount {
public:
    ScheduleCount() = default;
    explicit ScheduleCount(std::uint64_t n) : n_(n) {}
    ScheduleCount& operator+=(ScheduleCount other)
    {
        n_ = n_ > kMost - other.n_ ? kMost : n_ + other.n_;
        return *this;
    }
    bool Saturated() const { return n_ == kMost; }
    std::uint64_t Value() const { return n_; }
    bool operator==(const ScheduleCount&) const = default;

private:
    static constexpr std::uint64_t kMost = ~std::uint64_t{0};
    std::uint64_t n_ = 0;
};

// A way in which runs end.
struct RunEnd {
    std::string output;
    DamageSet damage;
    bool invariantHeld = true;
    bool deadlocked = false;
    ScheduleCount schedules;  // that end so
    // The fewest preemptions with which a schedule ends so, and one such
    // schedule, as the thread of each step.
    std::size_t fewest = 0;
    std::vector<ThreadId> choices;
};

// The fewest preemptions with which a schedule shows a kind of damage, and
// a schedule with that many (the thread of each step).
struct FewestFound {
    std::size_t fewest = 0;
    std::vector<ThreadId> choices;
    ScheduleCount schedules;  // that show it
};

struct EveryScheduleOptions {
    // The search gives up past this many states, and says it is incomplete.
    std::size_t mostStates = 1'000'000;
};

struct EverySchedule {
    // Every state was visited: what follows holds for every schedule.
    bool complete = false;
    std::size_t states = 0;
    std::uint64_t runs = 0;  // the runs it took
    ScheduleCount schedules;
    // Every way runs end, ordered by output.
    std::vector<RunEnd> ends;

    // For each kind of damage, for a broken invariant and for a deadlock;
    // none where no schedule shows it.
    std::array<std::optional<FewestFound>, kMaxKinds> kinds;
    std::optional<FewestFound> invariantBroken;
    std::optional<FewestFound> deadlocked;

    // The ends that print the text.
    std::vector<const RunEnd*> Printing(const std::string& output) const;
};

EverySchedule ExploreEverySchedule(const Setup& setup, const EveryScheduleOptions& options = {});

// The schedule that a run following the choices makes: who starts, and each
// switch.
Schedule ScheduleOf(const Setup& setup, const std::vector<ThreadId>& choices);

}  // namespace racelab
