/*
 * Explains a traced deadlock in one of two ways: as a cycle of threads waiting on each other's
 * locks, or as a notify that woke the wrong sleeper. FindLockCycle follows each blocked thread to
 * the holder of what it waits for until a thread repeats. It builds one link per thread in the
 * cycle, then replays the run cut at the switch to check that running on avoids the deadlock.
 * FindLostWakeup scans the notifies from the last one back and returns the first that fits. The
 * first needs no blocked thread asleep and the second needs all of them asleep, so at most one of
 * the two can find anything.
 */
#include "causes/deadlock.h"

#include <algorithm>

namespace racelab {

namespace {

// One bit per thread or lock, as in locksTaken and in a notify's value. n must stay below the
// width of unsigned for the shift to be defined.
unsigned Bit(int n)
{
    return 1u << static_cast<unsigned>(n);
}

const Blocked* BlockedOf(const Outcome& traced, ThreadId thread)
{
    for (const Blocked& blocked : traced.deadlock)
        if (blocked.thread == thread)
            return &blocked;
    return nullptr;
}

// The last step of the thread that took the lock.
std::optional<std::size_t> Took(const Outcome& traced, ThreadId thread, int lock)
{
    // Scanning back from the end makes the latest matching step win.
    for (std::size_t i = traced.events.size(); i-- > 0;) {
        const Event& event = traced.events[i];
        if (event.thread == thread && (event.locksTaken & Bit(lock)) != 0)
            return i;
    }
    return std::nullopt;
}

// Whether the run, replayed up to the switch after `step` steps and with
// the running thread going on there and no switch after, ends without a
// deadlock. False where the run made no switch there.
bool RunningOnAvoids(const Setup& setup, const Outcome& traced, std::size_t step)
{
    const auto& switches = traced.schedule.switches;
    const auto at = std::find_if(switches.begin(), switches.end(),
                                 [step](const Switch& s) { return s.step == step; });
    if (at == switches.end())
        return false;
    // The replay keeps the first thread and only the switches before the one at `step`. With no
    // switch after that point, the thread running there goes on.
    const Schedule before{traced.schedule.first, {switches.begin(), at}};
    Execution execution(setup);
    Outcome replayed;
    execution.Run(before, {}, replayed);
    return replayed.Ended() && replayed.deadlock.empty();
}

}  // namespace

std::optional<LockCycle> FindLockCycle(const Setup& setup, const Outcome& traced)
{
    // A blocked thread that sleeps on a condition rules out a lock cycle; that case belongs to
    // FindLostWakeup.
    if (traced.deadlock.empty() ||
        std::any_of(traced.deadlock.begin(), traced.deadlock.end(),
                    [](const Blocked& blocked) { return blocked.asleep; }))
        return std::nullopt;

    // Follow who holds what each waits for until a thread comes round
    // again: from there on the threads wait in a cycle.
    std::vector<ThreadId> path{traced.deadlock.front().thread};
    for (;;) {
        const Blocked* blocked = BlockedOf(traced, path.back());
        // A holder that is not blocked itself ends the chain, so there is no cycle.
        if (blocked == nullptr)
            return std::nullopt;
        const auto seen = std::find(path.begin(), path.end(), blocked->holder);
        if (seen != path.end()) {
            // The threads that only led into the cycle are dropped. Example: the path is 2, 0, 1
            // and 1's holder is 0; erasing up to 0 leaves the cycle 0, 1.
            path.erase(path.begin(), seen);
            break;
        }
        path.push_back(blocked->holder);
    }

    LockCycle cycle;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const ThreadId thread = path[i];
        // The thread before this one in the path waits for a lock this one holds, so that lock is
        // this link's `holds`. For i = 0 the index wraps to the last thread.
        const Blocked& before = *BlockedOf(traced, path[(i + path.size() - 1) % path.size()]);
        const auto took = Took(traced, thread, before.id);
        if (!took)
            return std::nullopt;
        cycle.links.push_back({thread, before.id, *took, BlockedOf(traced, thread)->id});
    }
    // After sorting, the front link belongs to the thread that took its held lock first.
    std::sort(cycle.links.begin(), cycle.links.end(),
              [](const LockCycle::Link& a, const LockCycle::Link& b) { return a.took < b.took; });

    const ThreadId first = cycle.links.front().thread;
    const std::size_t othersFrom = cycle.links[1].took;
    cycle.switchedAfter = cycle.links.front().took;
    // Moves switchedAfter to the first thread's last step before the second link took its lock.
    // Example: the first link took at 3, its thread ran 4 and 5, and the second link took at 8;
    // switchedAfter becomes 5.
    for (std::size_t i = cycle.switchedAfter; i < othersFrom; ++i)
        if (traced.events[i].thread == first)
            cycle.switchedAfter = i;
    // A switch's step counts the steps done before it, so a switch after index 5 is at step 6.
    cycle.runningOnAvoidsIt = RunningOnAvoids(setup, traced, cycle.switchedAfter + 1);
    return cycle;
}

std::optional<LostWakeup> FindLostWakeup(const Outcome& traced)
{
    if (traced.deadlock.empty() ||
        !std::all_of(traced.deadlock.begin(), traced.deadlock.end(),
                     [](const Blocked& blocked) { return blocked.asleep; }))
        return std::nullopt;
    const auto& events = traced.events;
    for (std::size_t n = events.size(); n-- > 0;) {
        const Event& notify = events[n];
        // A notify's value holds a bit for each thread it woke; zero woke none.
        if (notify.kind != Event::Notify || notify.value == 0)
            continue;
        for (ThreadId woken = 0; woken < kMaxThreads; ++woken) {
            if ((notify.value & Bit(woken)) == 0)
                continue;
            // It checks and sleeps again on the same condition, changing
            // nothing in between.
            std::optional<std::size_t> again;
            for (std::size_t i = n + 1; i < events.size() && !again; ++i) {
                const Event& event = events[i];
                if (event.thread != woken)
                    continue;
                // A write or a notify by the woken thread before its next wait means it changed
                // something, so this notify does not count.
                if (event.kind == Event::Write || event.kind == Event::Notify)
                    break;
                if (event.kind == Event::Wait && event.index == notify.index)
                    again = i;
            }
            if (!again)
                continue;
            // Another thread slept on that condition when the notify came,
            // and sleeps there at the end.
            for (const Blocked& asleep : traced.deadlock) {
                // Any step of the sleeper after the notify means it ran again, so it was not the
                // one left asleep.
                const auto wokeLater = [&] {
                    for (std::size_t i = n + 1; i < events.size(); ++i)
                        if (events[i].thread == asleep.thread)
                            return true;
                    return false;
                };
                // asleep.id is the condition the thread sleeps on at the end; it must be the one
                // this notify signalled.
                if (asleep.thread == woken || asleep.id != notify.index || wokeLater())
                    continue;
                // Looks back from the notify at the sleeper's last step before it. Only a wait on
                // the same condition counts; any other last step rejects this sleeper.
                for (std::size_t i = n; i-- > 0;) {
                    const Event& event = events[i];
                    if (event.thread != asleep.thread)
                        continue;
                    if (event.kind == Event::Wait && event.index == notify.index)
                        return LostWakeup{n, woken, *again, asleep.thread, i};
                    break;
                }
            }
        }
    }
    return std::nullopt;
}

}  // namespace racelab
