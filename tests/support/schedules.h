#pragma once

// Schedules of galmee's workers for the tests and benchmarks that hold what
// racelab claims against many runs: every schedule up to a number of
// preemptions, and random schedules with many.

#include <cstdint>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "execution/bodies.h"
#include "execution/execution.h"

namespace racelab {

// Calls visit(outcome, k) for the run of each schedule with k <= most
// preemptions, both start orders, each run from the start: the schedules
// with k + 1 preemptions are made from those with k by one more switch
// after their last, where the running worker could go on, so each is
// visited once.
template <class Visit>
void ForEachScheduleUpTo(int most, const Visit& visit)
{
    Execution execution(UnguardedBodies());
    Outcome outcome;
    std::vector<std::uint32_t> points;
    std::vector<Schedule> level{{Worker::Sort, {}}, {Worker::Multiply, {}}};
    for (int k = 0; k <= most; ++k) {
        RunOptions options;
        options.switchPoints = k < most ? &points : nullptr;
        std::vector<Schedule> next;
        for (const Schedule& schedule : level) {
            points.clear();
            execution.Run(schedule, options, outcome);
            visit(static_cast<const Outcome&>(outcome), k);
            for (const std::uint32_t point : points) {
                next.push_back(schedule);
                next.back().preemptions.push_back(point);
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
    made.first = random() % 2 == 0 ? Worker::Sort : Worker::Multiply;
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
    made.preemptions.assign(points.begin(), points.end());
    return made;
}

}  // namespace racelab
