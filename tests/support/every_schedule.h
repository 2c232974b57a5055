#pragma once

// Every schedule of galmee's workers up to a number of preemptions, each
// run from the start, for tests that hold what racelab claims against all
// of them: the schedules with k + 1 preemptions are made from those with k
// by one more switch after their last, where the running worker could go
// on, so each is visited once.

#include <cstdint>
#include <utility>
#include <vector>

#include "execution/bodies.h"
#include "execution/execution.h"

namespace racelab {

// Calls visit(outcome, k) for the run of each schedule with k <= most
// preemptions, both start orders.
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

}  // namespace racelab
