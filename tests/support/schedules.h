#pragma once

// Schedules of galmee's workers (the sort is thread 0, the multiply worker
// thread 1) for the tests and benchmarks that hold what
// racelab claims against many runs: every schedule up to a number of
// preemptions, and random schedules with many.

#include <cstdint>
#include <initializer_list>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "array_placements.h"
#include "execution/execution.h"

namespace racelab {

// A schedule of two threads: who starts, and the steps after which the
// running one is preempted, each for the other.
template <class Steps>
Schedule Preempting(ThreadId first, const Steps& steps)
{
    Schedule schedule{first, {}};
    ThreadId running = first;
    for (const std::uint32_t step : steps) {
        running = static_cast<ThreadId>(1 - running);
        schedule.switches.push_back({step, running, true});
    }
    return schedule;
}

inline Schedule Preempting(ThreadId first, std::initializer_list<std::uint32_t> steps)
{
    return Preempting<std::initializer_list<std::uint32_t>>(first, steps);
}

// The steps of a schedule's switches.
inline std::vector<std::uint32_t> SwitchSteps(const Schedule& schedule)
{
    std::vector<std::uint32_t> steps;
    for (const Switch& at : schedule.switches)
        steps.push_back(at.step);
    return steps;
}

// Calls visit(outcome, k) for the run of each schedule with k <= most
// preemptions, both start orders, each run from the start: the schedules
// with k + 1 preemptions are made from those with k by one more switch
// after their last, where the running worker could go on, so each is
// visited once.
template <class Visit>
void ForEachScheduleUpTo(int most, const Visit& visit)
{
    Execution execution(SetupOf("none"));
    Outcome outcome;
    std::vector<Switch> points;
    std::vector<Schedule> level{{0, {}}, {1, {}}};
    for (int k = 0; k <= most; ++k) {
        std::vector<Schedule> next;
        for (const Schedule& schedule : level) {
            points.clear();
            ExtendSchedule scheduler(schedule, k < most, points);
            execution.Run(scheduler, {}, outcome);
            visit(static_cast<const Outcome&>(outcome), k);
            for (const Switch& point : points) {
                next.push_back(schedule);
                next.back().switches.push_back(point);
            }
        }
        level = std::move(next);
    }
}

// A random schedule with 5 to 30 preemptions: anywhere, or (with
// `stretch`) in a stretch where the workers take turns at almost every step.
inline Schedule ManyPreemptions(std::mt19937& random, bool stretch)
{
    Schedule made;
    made.first = random() % 2 == 0 ? ThreadId{0} : ThreadId{1};
    const std::size_t switches = 5 + random() % 26;
    std::set<std::uint32_t> points;
    if (!stretch) {
        while (points.size() < switches)
            points.insert(1 + random() % 447);
    } else {
        for (std::uint32_t at = 1 + random() % 400; points.size() < switches && at < 448;
             at += 1 + random() % 3)
            points.insert(at);
    }
    return Preempting(made.first, points);
}

}  // namespace racelab
