#pragma once

// Who runs next: the one question that decides a run. Before a step, the
// execution tells its scheduler where the run stands, and the scheduler
// names the thread that takes the step. Every way racelab runs threads asks
// it so: a schedule replayed (explain, the pictures, random schedules), the
// explorer that adds one switch at a time, the learner's own choices in
// play, and the counterfactual replay of a cause undone.

#include <cstdint>
#include <optional>
#include <vector>

#include "execution/text_hash.h"
#include "execution/traced.h"

namespace racelab {

struct Schedule;
struct Switch;

// Where a run stands before a step.
struct Moment {
    std::uint32_t step = 0;  // steps taken
    std::size_t threads = 0;
    ThreadId running = 0;  // the thread whose turn it is
    unsigned canGoOn = 0;  // a bit per thread that can take the step
    // The thread after the running one, in their order and round again,
    // that can go on: who runs when the running one cannot and nothing
    // else is chosen.
    ThreadId next = 0;
    // With RunOptions::stateKeys, a hash of all that decides the run from
    // here on: each thread's steps so far and what they read, the cells,
    // the locks, the sleepers, the output and who runs. Two moments with
    // the same state go on alike under the same choices.
    TextHash state;

    bool CanGoOn(ThreadId thread) const { return (canGoOn & (1u << thread)) != 0; }
    bool RunningCanGoOn() const { return CanGoOn(running); }
};

class Scheduler {
public:
    virtual ~Scheduler() = default;
    // The thread that runs first.
    virtual ThreadId First() const = 0;
    // The first step before which the scheduler wants to be asked while
    // the running thread can go on; it is always asked where it cannot.
    virtual std::uint32_t AskAt() const = 0;
    // The thread that takes the step: the running one, or another that can
    // go on; nothing stops the run here. A thread that cannot go on is an
    // invalid choice, and stops the run too.
    virtual std::optional<ThreadId> Next(const Moment& moment) = 0;
    // Whether, before the step just decided, other runs branch off from
    // this one: runs that an execution may go on from a copy of this one
    // taken there (Execution::Run with RunCopies).
    virtual bool Branches() const { return false; }

protected:
    Scheduler() = default;
    Scheduler(const Scheduler&) = default;
    Scheduler& operator=(const Scheduler&) = default;
};

inline constexpr std::uint32_t kNeverAsk = static_cast<std::uint32_t>(-1);

// Follows a schedule: its first thread, and each of its switches at its
// step, to the thread it names (with two threads, to the other). A switch
// to a thread that cannot go on then is no switch.
class FollowSchedule : public Scheduler {
public:
    // With `taken`, the run goes on from a copy made where the schedule's
    // first `taken` switches had been taken and the next is due.
    explicit FollowSchedule(const Schedule& schedule, std::size_t taken = 0);
    ThreadId First() const override;
    std::uint32_t AskAt() const override;
    std::optional<ThreadId> Next(const Moment& moment) override;

protected:
    // Whether every switch of the schedule was taken, and the step of the
    // last.
    bool Done() const;
    std::uint32_t LastSwitch() const { return lastSwitch_; }

private:
    const Schedule& schedule_;
    std::size_t next_ = 0;
    std::uint32_t lastSwitch_ = 0;
};

// Follows a schedule and, past its last switch, collects each switch that a
// schedule with one more may make there: a preemption to each other thread
// that can go on, while the bound allows one more; and, where the running
// thread cannot go on and more than one other can, each other choice than
// the one followed. So the explorer grows each schedule into its children.
class ExtendSchedule final : public FollowSchedule {
public:
    ExtendSchedule(const Schedule& schedule, bool mayPreempt, std::vector<Switch>& points,
                   std::size_t taken = 0)
        : FollowSchedule(schedule, taken), mayPreempt_(mayPreempt), points_(points)
    {
    }
    std::uint32_t AskAt() const override;
    std::optional<ThreadId> Next(const Moment& moment) override;
    // A child switches there.
    bool Branches() const override { return branches_; }

    // A preemption was possible past the schedule's last switch, whether
    // the bound allowed one or not.
    bool CouldPreemptMore() const { return couldPreemptMore_; }

private:
    bool mayPreempt_;
    std::vector<Switch>& points_;
    bool couldPreemptMore_ = false;
    bool branches_ = false;
    std::optional<std::uint32_t>
        forcedAt_;  // the step where the running thread last could not go on
};

// Follows the learner's choices: the thread of each step in turn, and
// stops after the last.
class FollowChoices final : public Scheduler {
public:
    explicit FollowChoices(const std::vector<ThreadId>& choices) : choices_(choices) {}
    ThreadId First() const override { return choices_.empty() ? ThreadId{0} : choices_.front(); }
    std::uint32_t AskAt() const override { return 0; }
    std::optional<ThreadId> Next(const Moment& moment) override;

private:
    const std::vector<ThreadId>& choices_;
};

}  // namespace racelab
