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
// up to a bound of a few hundred ways. Where a viewer made every run of
// blanks one, the blanks that each array line's prefix has before its
// first value are given back too, and the reading is not complete: how
// many blanks stood where the workers' texts meet is left open.
Reading ReadOutput(std::string_view bytes);

// Whether a line of a learner's text is one of the workers' lines or a
// piece of one that a console broke: made of their texts and values, with
// a piece of a text at either end; its blanks are not looked at.
bool IsOwnLine(std::string_view line);

// Whether the line is made of the workers' whole texts and values, as
// every line that they print is: no console broke it.
bool IsWholeLine(std::string_view line);

// Whether the line begins with one of the workers' texts: every line of an
// output does, but those that go on with a value.
bool OpensLine(std::string_view line);

// Whether the line holds a text that the run's lines hold already: each
// worker prints each of its texts once in a run.
bool BeginsAnotherRun(const std::vector<std::string>& run, std::string_view line);

}  // namespace racelab::array_lesson
