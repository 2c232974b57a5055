#pragma once

// The form of what mutu and galmee print, and of what a learner hands in as
// their output: a file saved from the program, or a copy from a terminal,
// which drops the blanks at the end of each line and may bring a prompt
// line, blank lines or a missing final line end with it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace racelab {

// How often part stands in text, overlapping or not.
std::size_t Occurrences(std::string_view text, std::string_view part);

// Why no schedule can print the text, when its form alone shows it: each
// line's text once, four line ends, a blank before each of the 30 values,
// and every run of digits one value that doublings make, or two of them
// (one worker's value can fall between the other's blank and value).
// Nothing when the form allows it.
std::optional<std::string> Unprintable(std::string_view text);

// What a learner's text may have been as the program printed it.
struct Reading {
    // The texts it may have been, in CR LF, each of a form that the
    // workers can print, fewest changes first; empty when none is.
    std::vector<std::string> candidates;
    // What was changed to make the first candidate, or all of them, one
    // phrase each: "dropped 1 line above the output".
    std::vector<std::string> changes;
    // Why no text of the workers' form comes out, when none does.
    std::string reason;
    // The text as it was read, only line ends made CR LF.
    std::string asRead;
};

// Reads the bytes with the text-mode rules (every CR dropped, byte 26 ends
// the text), drops the lines above the first that holds a text of the
// programs and the blank lines after the output, gives the last line its line end, and
// gives back the blanks a terminal copy drops at line ends, in every way
// that yields the workers' form.
Reading ReadOutput(std::string_view bytes);

}  // namespace racelab
