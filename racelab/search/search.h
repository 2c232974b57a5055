#pragma once

// Finds a schedule that prints a given text: breadth first by the number of
// preemptions, so the first found has the fewest, and the earliest of those
// (Simpler()). A run is cut off at the first insertion that leaves the text,
// and only its earlier switch points are tried, which keeps the search small.

#include <cstdint>
#include <optional>
#include <string>

#include "execution/execution.h"

namespace racelab {

struct SearchLimits {
    int maxPreemptions = 8;
    std::uint64_t maxRuns = 1'000'000;
};

struct SearchResult {
    std::optional<Schedule> schedule;
    std::uint64_t runs = 0;
    // Every schedule was ruled out: none prints the text at all.
    bool exhausted = false;
    // Not found, and schedules with more preemptions or beyond the run
    // limit were left unvisited.
    bool limitReached = false;
    int preemptionsSearched = 0;  // all schedules up to this many were tried
};

// How often part stands in text, overlapping or not.
std::size_t Occurrences(const std::string& text, const std::string& part);

// Why no schedule can print the text, when its form alone shows it: each
// line's text once, four line ends, a blank before each of the 30 values,
// and every run of digits one value that doublings make, or two of them
// (one worker's value can fall between the other's blank and value).
// Nothing when the form allows it.
std::optional<std::string> Unprintable(const std::string& text);

SearchResult FindSchedule(const Bodies& bodies, const std::string& text,
                          const SearchLimits& limits);

// Texts saved with plain line feeds (a terminal copy, an editor) get the
// carriage returns the programs write back.
std::string WithProgramLineEnds(std::string text);

}  // namespace racelab
