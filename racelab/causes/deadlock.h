#pragma once

// How a run's threads came to wait for each other for ever, found from
// its trace, for any lesson.
//
// A lock cycle: each thread holds a lock that the next one in the cycle
// waits for. It closes because a thread that had taken its first lock was
// switched away from before it took the next, and the others took theirs
// meanwhile. That switch is checked by replaying the run without it: where
// the thread runs on instead, the claim that the switch made the deadlock
// holds only if that run ends without one.
//
// A lost wakeup: the threads sleep on conditions and no thread is left to
// notify them. The notify that should have woken a thread that could go
// on woke one that could not, which checked, found nothing for it, and
// slept again.

#include <cstddef>
#include <optional>
#include <vector>

#include "execution/execution.h"

namespace racelab {

struct LockCycle {
    struct Link {
        ThreadId thread = 0;
        int holds = 0;         // the lock it holds, which the one before it waits for
        std::size_t took = 0;  // the step that took it (an index into the trace)
        int wants = 0;         // the lock it waits for
    };
    // In the order in which they took the locks they hold.
    std::vector<Link> links;
    // The last step of the first link's thread before the others took
    // their locks: the switch came after it.
    std::size_t switchedAfter = 0;
    // Replayed with that thread running on at the switch (and no switch
    // after it), the run ends without a deadlock.
    bool runningOnAvoidsIt = false;
};

// The cycle of a run that ended with threads waiting for each other's
// locks; none where it did not, or where a thread sleeps instead.
std::optional<LockCycle> FindLockCycle(const Setup& setup, const Outcome& traced);

struct LostWakeup {
    std::size_t notify = 0;       // the notify that woke the wrong thread
    ThreadId woken = 0;           // the thread it woke
    std::size_t sleepsAgain = 0;  // that thread's wait once it found nothing for it
    ThreadId leftAsleep = 0;      // a thread asleep when the notify came, never woken
    std::size_t fellAsleep = 0;   // its wait
};

// The last notify of a run that ended with every thread that had not ended
// asleep, where it woke a thread that slept again on the same condition
// while another slept on and never woke; none where there is no such
// notify.
std::optional<LostWakeup> FindLostWakeup(const Outcome& traced);

}  // namespace racelab
