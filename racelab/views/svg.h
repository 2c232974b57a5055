#pragma once

// Draws a traced run as a picture, an SVG 1.1 document: a lane for each
// thread with time flowing down, one block for each stretch between two
// switches; the shared cells as columns between the first lane and the
// others, with the reads and writes of each row; the causes of the damage
// in colours of their own; the preemptions and the locks; and what the run
// printed beneath, the damaged values marked.

#include <string>
#include <vector>

#include "lessons/lesson.h"

namespace racelab {

// The run must have been made with RunOptions::trace, and the causes are
// its own (Lesson::FindCauses). The title heads the picture ("galmee: the
// simplest schedule that shows ...").
std::string Picture(const Lesson& lesson, const std::string& title, const Schedule& schedule,
                    const Outcome& traced, const std::vector<Cause>& causes);

}  // namespace racelab
