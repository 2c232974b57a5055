#pragma once

// Whatever a learner hands in, read as the runs of a lesson's programs that
// it holds (reading/pasted_text.h finds them), each run as the lesson's
// ReadOutput reads one output.

#include <span>
#include <string_view>

#include "lessons/lesson.h"
#include "reading/reading.h"

namespace racelab {

// A text that holds one run with nothing around it but what ReadOutput
// reads itself (prompts, a saved file's encodings, a console's broken
// lines) is read by ReadOutput alone, as a copy of one output always was.
// Otherwise each run is read apart, its line numbers those of the
// learner's text; with one run, what was taken away around it leads the
// changes of each of its readings.
PastedReading ReadPasted(const Lesson& lesson, std::string_view bytes);

// The runs of any of the lessons, at least one, in their order, each read
// by the lesson whose lines it holds (PastedReading::readers), as above; a
// text of no run is read by the first lesson.
PastedReading ReadPasted(std::span<const Lesson* const> lessons, std::string_view bytes);

}  // namespace racelab
