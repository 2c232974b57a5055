#pragma once

// The form of what mutu and galmee print: four line ends, each of the four
// texts that begin their lines once, a blank before each of the 30 values,
// and each worker's texts in the order in which it prints them.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace racelab::array_lesson {

// How often part stands in text, overlapping or not.
std::size_t Occurrences(std::string_view text, std::string_view part);

// Where the sorted line's prefix begins at or after `from`, not inside the
// unsorted line's, which holds it; npos when nowhere.
std::size_t FindSortedPrefix(std::string_view text, std::size_t from = 0);

// Why no schedule can print a text, as its form alone shows.
struct FormFault {
    std::string why;
    // Where in the text the fault stands, when one place shows it.
    std::optional<std::size_t> at;
};

// The first fault of form: each line's text once, four line ends, a blank
// before each of the 30 values, every run of digits one value that
// doublings make, or two of them (one worker's value can fall between the
// other's blank and value), the text begun by either worker's first text,
// each worker's lines in its order, and the first line's values each made
// by doublings of the initial value at its place, where no other values can
// stand among them. Nothing when the form allows it.
std::optional<FormFault> FindFormFault(std::string_view text);

// FindFormFault's why alone.
std::optional<std::string> Unprintable(std::string_view text);

}  // namespace racelab::array_lesson
