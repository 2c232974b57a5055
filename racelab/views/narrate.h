#pragma once

// Tells a traced run step by step in words: who ran when, what each thread
// read, wrote and printed, with the cells and values, and how each kind of
// damage in it came about, in the lesson's words.

#include <string>
#include <vector>

#include "lessons/lesson.h"

namespace racelab {

// The run must have been made with RunOptions::trace; the causes are its
// own (Lesson::FindCauses). Lines end in "\n".
std::string Narrate(const Lesson& lesson, const Schedule& schedule, const Outcome& traced,
                    const std::vector<Cause>& causes);

}  // namespace racelab
