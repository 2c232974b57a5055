#pragma once

// What the commands share in writing their reports: standard output and
// standard error through the runtime's console streams, ending their lines
// as the system's text files do (UseSystemLineEnds), figures in the form the
// reports use (tell/figures.h, shared with the page), and the one sentence
// on standard error with which a command refuses what it was given.

#include <string_view>

#include "tell/figures.h"

namespace runtime {
class ConsoleStream;
}

namespace racelab {

// From now on standard output ends racelab's lines with the system's line
// end: a line feed on POSIX systems, CR LF on Windows. The programs' own
// output keeps its CR LF on every system.
void UseSystemLineEnds();
// Standard error, ending its lines as standard output does.
runtime::ConsoleStream& StandardError();

// Writes the text, or the text and a line end, to standard output.
void Say(std::string_view text);
void SayLine(std::string_view text = {});

// Writes "racelab: " and the sentence to standard error, and gives 2.
int Refuse(std::string_view sentence);

unsigned Cores();

}  // namespace racelab
