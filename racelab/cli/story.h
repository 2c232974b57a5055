#pragma once

// A schedule replayed with every step recorded, and told: its stretches,
// the causes of its damage and what it printed.

#include <string>

#include "execution/execution.h"

namespace racelab {

// Replays the schedule into `traced` and tells it; lines end in "\n".
std::string Story(const Bodies& bodies, const Schedule& schedule, Outcome& traced);

}  // namespace racelab
