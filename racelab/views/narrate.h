#pragma once

// Tells a traced run step by step in words: who ran when, what each worker
// read, wrote and printed, with the indices and values, and how each kind of
// damage in it came about.

#include <string>
#include <vector>

#include "causes/causes.h"
#include "execution/execution.h"

namespace racelab {

// The run must have been made with RunOptions::trace; the causes are its
// own (FindCauses). Lines end in "\n".
std::string Narrate(const Schedule& schedule, const Outcome& traced,
                    const std::vector<Cause>& causes);

}  // namespace racelab
