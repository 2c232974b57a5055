#pragma once

// A schedule replayed with every step recorded, and told: its stretches,
// the causes of its damage and what it printed.

#include <string>

#include "lessons/lesson.h"

namespace racelab {

struct Told : CausedRun {
    std::string text;  // lines end in "\n"
};

// Replays the schedule of the variant's threads and tells it.
Told Story(const Lesson& lesson, const Variant& variant, const Schedule& schedule);

}  // namespace racelab
