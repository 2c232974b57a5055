#pragma once

// What the commands share in writing their reports: standard output and
// standard error through the runtime's console streams, ending their lines
// as the system's text files do (UseSystemLineEnds), figures in the form the
// reports use, and the one sentence on standard error with which a command
// refuses what it was given.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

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

// 99706 as "99,706".
std::string Grouped(std::uint64_t number);
// "1 preemption", "2 preemptions".
std::string Counted(std::uint64_t count, std::string_view one, std::string_view many);
std::string RightAligned(std::string_view text, std::size_t width);
std::string LeftAligned(std::string_view text, std::size_t width);
// "2.1 s"; below 0.1 s, "0.04 s".
std::string Seconds(double seconds);
std::string Percent(std::uint64_t part, std::uint64_t whole);
std::string Mebibytes(std::size_t bytes);
double SecondsSince(std::chrono::steady_clock::time_point start);
unsigned Cores();

}  // namespace racelab
