#pragma once

// A cause in words: the one sentence, with its steps and values, that every
// view tells of it, so that text, picture and play say the same.

#include <string>
#include <vector>

#include "causes/causes.h"
#include "execution/execution.h"

namespace racelab {

// "[6]".
std::string Cell(int index);

// The text in quotes, line ends shown as \n.
std::string Quoted(const std::string& text);

// The parts, with the separator between each two.
std::string Joined(const std::vector<std::string>& parts, const char* separator);

// The cause in one sentence. The run must be the traced run it was found in.
std::string TellCause(const Outcome& traced, const Cause& cause);

}  // namespace racelab
