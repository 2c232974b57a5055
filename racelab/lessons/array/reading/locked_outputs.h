#pragma once

// What the workers print when the lock keeps their blocks apart, worked out
// from their fixed lines rather than by running them: the yardstick for
// mutu's runs and for the explorer's locked search.

#include <set>
#include <string>

namespace racelab::array_lesson {

// The four lines, whole, with the sort block first and the multiply worker's
// first line between the two blocks.
std::string SortFirstOutput();

// The four lines with the multiply block first.
std::string MultiplyFirstOutput();

// Every text the locked program can print: the multiply block first; or the
// sort block first, with the multiply worker's first text and its line end
// each falling between any two of the sort block's insertions, or after it.
const std::set<std::string>& LockedOutputs();

}  // namespace racelab::array_lesson
