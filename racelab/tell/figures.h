#pragma once

// Figures in the form racelab's reports give them, on the command line and
// in the page alike.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace racelab {

// 99706 as "99,706".
std::string Grouped(std::uint64_t number);
// "1 preemption", "2 preemptions".
std::string Counted(std::uint64_t count, std::string_view one, std::string_view many);
// The columns that a text takes at a terminal: one for each character.
std::size_t Columns(std::string_view text);
std::string RightAligned(std::string_view text, std::size_t width);
std::string LeftAligned(std::string_view text, std::size_t width);
// "2.1 s"; below 0.1 s, "0.04 s".
std::string Seconds(double seconds);
std::string Percent(std::uint64_t part, std::uint64_t whole);
std::string Mebibytes(std::size_t bytes);
// What Seconds() gives for the time a piece of work took.
double SecondsSince(std::chrono::steady_clock::time_point start);

}  // namespace racelab
