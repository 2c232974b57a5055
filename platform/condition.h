#pragma once

#include <condition_variable>
#include <cstdint>

#include "mutual_section.h"

// A condition on what a MutualSection guards, which threads that own the
// section sleep on until another thread tells them it may have changed:
//
//   MutualSection section;
//   Condition changed;
//   bool full = false;                 // guarded by section
//
//   { MutualSection::Lock lock(section);
//     while (!full)                    // a wakeup is only a hint: check again
//         changed.Wait(lock);
//     ...take what is there...; full = false;
//     changed.NotifyOne(); }
//
// The condition keeps no state of its own: a notify that finds no thread
// asleep is lost. What is waited for lives in variables the section guards,
// and a waiter checks them under the section before each Wait and after it.
//
// All threads asleep on one condition at a time must sleep in the same
// section. The condition must outlive every thread asleep on it.
class Condition {
public:
    Condition() = default;
    Condition(const Condition&) = delete;
    Condition& operator=(const Condition&) = delete;

    // Wait: the caller owns the section through `lock`, its own lock. Leaves
    // the section and goes to sleep in one step, so that a notify from a
    // thread that enters the section after it cannot pass unseen; blocks
    // until woken, by a notify or, rarely, by nothing; then enters the section
    // again, blocking while another thread owns it, and returns owning it.
    void Wait(MutualSection::Lock& lock);

    // WaitFor: as Wait, but sleeps at most timeLimitMs milliseconds. Gives
    // false when the time ran out, true when woken before. Either way it
    // returns owning the section, which may be later than the limit while
    // another thread owns it.
    bool WaitFor(MutualSection::Lock& lock, std::uint32_t timeLimitMs);

    // NotifyOne wakes one of the threads asleep on the condition, NotifyAll
    // every one; neither does anything when none is asleep, and neither
    // blocks. Callable with or without the section; a waiter woken while
    // the notifier owns the section enters it when the notifier leaves.
    // NotifyOne suits waiters that all wait for the same thing: where waiters
    // on one condition wait for different things, the one it wakes may not
    // be the one that can go on, so notify all, or give each its condition.
    void NotifyOne();
    void NotifyAll();

private:
    std::condition_variable condition_;
};
