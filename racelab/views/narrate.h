#pragma once

// Tells a traced run step by step in words: who ran when, what each worker
// read, wrote and printed, with the indices and values, and how each kind of
// damage in it came about.

#include <string>

#include "execution/execution.h"

namespace racelab {

// The run must have been made with RunOptions::trace. Lines end in "\n".
std::string Narrate(const Schedule& schedule, const Outcome& traced);

// The initial value that a value stems from (an initial value doubled 0 to
// 100 times, modulo 2^32), or -1 if none does. 0 stems from several; the
// first is given.
int OriginOf(std::uint32_t value);

}  // namespace racelab
