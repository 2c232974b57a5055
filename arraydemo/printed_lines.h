#pragma once

// The texts with which the two workers of mutu and galmee begin their four
// lines. workers.h spells them out where it prints them, so that the code a
// learner reads (racelab play shows it) says what is printed; whatever
// reads the programs' output takes them from here, and the tests hold the
// programs' output to them.

#include <cstddef>
#include <string_view>

namespace prefixes {

// The sort worker's lines: the array as it finds it, then as it sorted it.
inline constexpr std::string_view kUnsorted = "Unsortiertes Array: ";
inline constexpr std::string_view kSorted = "Sortiertes Array: ";
// The multiply worker's announcement, and its line after the doublings.
inline constexpr std::string_view kStarted = "MultiplyThread gestartet: ";
inline constexpr std::string_view kMultiplied = "Array (Multiply): ";

}  // namespace prefixes

namespace printed {

// What ends each line: endl, which the console writes in text mode as CR LF.
inline constexpr std::string_view kLineEnd = "\r\n";
// The lines of an output, one begun by each prefix.
inline constexpr std::size_t kLines = 4;

}  // namespace printed
