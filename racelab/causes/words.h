#pragma once

// The small pieces of wording that every view of a run shares, so that a
// cell, a quoted text, a step and a wrapped line read the same in the
// text, the picture, play and the command line's help.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace racelab {

// "[6]".
std::string Cell(int index);

// The text in quotes, line ends shown as \n.
std::string Quoted(std::string_view text);

// The parts, with the separator between each two.
std::string Joined(const std::vector<std::string>& parts, const char* separator);

// "step 12", for the trace's index 11.
std::string StepName(std::size_t index);

// "step 12", or "steps 12 to 40", for the trace's indices.
std::string StepsName(std::size_t first, std::size_t last);

// The text in lines of at most `width` characters, broken at blanks (one
// blank is dropped at each break); a word longer than a line is cut.
// Nothing for an empty text.
std::vector<std::string> Wrapped(std::string_view text, std::size_t width);

}  // namespace racelab
