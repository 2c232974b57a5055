#pragma once

// What the workers of mutu and galmee did in a stretch of a run, in words:
// whole sort passes or whole doublings told together, or part of a printed
// line, a pass or a doubling; as the text of a run tells it, or as a
// picture's row labels it.

#include <string>
#include <vector>

#include "causes/stretches.h"

namespace racelab::array_lesson {

std::string Together(const Outcome& traced, const std::vector<const Action*>& actions, bool label);

std::string Part(const Outcome& traced, const Action& action, std::size_t first, std::size_t last,
                 bool label);

}  // namespace racelab::array_lesson
