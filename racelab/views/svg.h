#pragma once

// Draws a traced run as a picture, an SVG 1.1 document: the sort's and the
// multiply worker's lanes with time flowing down, one block for each
// stretch between two switches; the ten elements as columns between them,
// with the reads and writes of each row; the causes of the damage in
// colours of their own; the preemptions and the lock; and what the run
// printed beneath, the damaged values marked.

#include <string>
#include <vector>

#include "causes/causes.h"
#include "execution/execution.h"

namespace racelab {

// The run must have been made with RunOptions::trace, and the causes are
// its own (FindCauses). The title heads the picture ("galmee: the simplest
// schedule that shows ...").
std::string Picture(const std::string& title, const Schedule& schedule, const Outcome& traced,
                    const std::vector<Cause>& causes);

}  // namespace racelab
