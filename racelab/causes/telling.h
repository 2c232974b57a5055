#pragma once

// A cause in words: the one sentence, with its steps and values, that every
// view tells of it, so that text, picture and play say the same.

#include <string>

#include "causes/causes.h"
#include "execution/execution.h"

namespace racelab {

// "[6]".
std::string Cell(int index);

// The cause in one sentence. The run must be the traced run it was found in.
std::string TellCause(const Outcome& traced, const Cause& cause);

}  // namespace racelab
