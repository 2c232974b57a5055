#pragma once

// A schedule replayed with every step recorded, and told: its stretches,
// the causes of its damage and what it printed.

#include <string>
#include <vector>

#include "causes/causes.h"
#include "execution/execution.h"

namespace racelab {

struct Told : CausedRun {
    std::string text;  // lines end in "\n"
};

// Replays the schedule and tells it.
Told Story(const Bodies& bodies, const Schedule& schedule);

}  // namespace racelab
