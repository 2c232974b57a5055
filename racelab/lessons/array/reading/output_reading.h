#pragma once

// How a learner's copy of an output of mutu or galmee is read as the text
// the program printed. A copy may come saved by a shell or an editor (UTF-8
// with or without a byte-order mark, UTF-16 with one), with LF or CR LF
// line ends, or from a console: with the prompt and the command above the
// output and the next prompts and blank lines after it, its long lines
// broken at the console's width, and the blanks at the end of each line
// (and at each break) dropped.

#include <string>
#include <string_view>
#include <vector>

#include "reading/reading.h"

namespace racelab::array_lesson {

// Reads the bytes in every way listed above that yields the workers' form,
// up to a bound of a few hundred ways.
Reading ReadOutput(std::string_view bytes);

}  // namespace racelab::array_lesson
