#pragma once

// Where the damage that a cause made shows in what the run printed: the
// insertions whose text a learner sees as wrong. The views mark these; what
// counts as showing the damage is decided here, with the causes.

#include <cstddef>
#include <vector>

#include "execution/execution.h"
#include "lessons/array/causes.h"

namespace racelab::array_lesson {

// The insertions (indices into the trace, in order) that show the cause's
// damage:
//   lines out of order, lines mixed: the line begun where it must not be;
//   the unsorted line with doublings: the doubled value it printed;
//   the sorted line not ascending: the values at the cause's position
//   and the next, the larger printed first;
//   a value lost: the values printed after the overwriting write that stem
//   from the same initial value as what it wrote, the one now held twice;
//   a doubling lost: the values printed after it that stem from the same
//   initial value as the doubling lost, now doubled fewer times.
// Empty where nothing printed shows it.
std::vector<std::size_t> WhereShown(const Outcome& traced, const Cause& cause);

}  // namespace racelab::array_lesson
