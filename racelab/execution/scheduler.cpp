/*
 * Implements the schedulers that replay a recorded schedule, extend it past its last switch, and
 * replay a learner's list of choices. FollowSchedule keeps a cursor next_ into the schedule's
 * switches. It takes a switch only when the moment's step equals that switch's step, and records
 * that step as lastSwitch_. ExtendSchedule follows the same path. Once the cursor reaches the end,
 * it appends branch points to the caller's vector. FollowChoices indexes its choices by step and
 * returns nothing past the end, which stops the run.
 */
#include "execution/scheduler.h"

#include "execution/execution.h"

namespace racelab {

// When resuming after `taken` switches, lastSwitch_ is restored from the switch just before.
// ExtendSchedule's comparisons against LastSwitch() therefore hold in a copy; with taken 0 it
// starts at 0.
FollowSchedule::FollowSchedule(const Schedule& schedule, std::size_t taken)
    : schedule_(schedule), next_(taken),
      lastSwitch_(taken > 0 ? schedule.switches[taken - 1].step : 0)
{
}

ThreadId FollowSchedule::First() const
{
    return schedule_.first;
}

std::uint32_t FollowSchedule::AskAt() const
{
    return next_ < schedule_.switches.size() ? schedule_.switches[next_].step : kNeverAsk;
}

bool FollowSchedule::Done() const
{
    return next_ == schedule_.switches.size();
}

std::optional<ThreadId> FollowSchedule::Next(const Moment& moment)
{
    const ThreadId fallback = moment.RunningCanGoOn() ? moment.running : moment.next;
    if (next_ >= schedule_.switches.size() || schedule_.switches[next_].step != moment.step)
        return fallback;
    const Switch& given = schedule_.switches[next_++];
    lastSwitch_ = moment.step;
    // With two threads a switch goes to the other, whichever runs.
    const ThreadId to = moment.threads == 2 ? static_cast<ThreadId>(1 - moment.running) : given.to;
    // A target that is the running thread, out of range or blocked still consumes the switch, but
    // the fallback runs instead.
    if (to == moment.running || to >= moment.threads || !moment.CanGoOn(to))
        return fallback;
    return to;
}

std::uint32_t ExtendSchedule::AskAt() const
{
    if (!Done())
        return FollowSchedule::AskAt();
    return mayPreempt_ || !couldPreemptMore_ ? LastSwitch() + 1 : kNeverAsk;
}

std::optional<ThreadId> ExtendSchedule::Next(const Moment& moment)
{
    const std::optional<ThreadId> chosen = FollowSchedule::Next(moment);
    branches_ = false;
    // Past the last switch, and not right after a switch that the running
    // thread's wait or end forced: a preemption there would only do what
    // another choice at that switch does.
    if (!Done() || moment.step <= LastSwitch() || forcedAt_ == moment.step)
        return chosen;
    const bool preempts = moment.RunningCanGoOn();
    if (!preempts)
        forcedAt_ = moment.step;
    for (std::size_t i = 0; i < moment.threads; ++i) {
        const auto thread = static_cast<ThreadId>(i);
        if (thread == moment.running || thread == chosen || !moment.CanGoOn(thread))
            continue;
        if (preempts)
            couldPreemptMore_ = true;
        if (!preempts || mayPreempt_) {
            points_.push_back({moment.step, thread, preempts});
            branches_ = true;
        }
    }
    return chosen;
}

std::optional<ThreadId> FollowChoices::Next(const Moment& moment)
{
    if (moment.step >= choices_.size())
        return std::nullopt;
    return choices_[moment.step];
}

}  // namespace racelab
