#pragma once

// A schedule saved to a file, so that a learner's schedule from `play` can
// be given back to `explain --schedule`: the program, the placement of the
// lock, who starts, and the preemptions.
//
//   # racelab schedule
//   program galmee
//   lock none
//   first sort
//   preemptions 40 212

#include <string>
#include <string_view>

#include "execution/execution.h"

namespace racelab {

struct SavedSchedule {
    std::string program = "galmee";
    std::string lock = "none";  // a placement's name (placements.h)
    Schedule schedule;
};

std::string FormatSchedule(const SavedSchedule& saved);

// The schedule in the text, or, in `problem`, why there is none: one
// sentence that names the line.
SavedSchedule ParseSchedule(std::string_view text, std::string& problem);

}  // namespace racelab
