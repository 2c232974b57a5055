#pragma once

// The actions of the two workers of mutu and galmee, found in a run's
// steps, for the views to tell: a printed line, one pass of the selection
// sort (comparisons, then a swap), one doubling.

#include <string>
#include <vector>

#include "causes/stretches.h"

namespace racelab::array_lesson {

// An Action's kind.
enum ActionKind : int { PrintLine, SortPass, Doubling };

// Every action of the run, in the order of their first steps.
std::vector<Action> FindActions(const Outcome& traced);

// A whole doubling in words: "doubles [6]: 8 -> 16".
std::string DoublingDone(const Outcome& traced, const Action& doubling);

}  // namespace racelab::array_lesson
