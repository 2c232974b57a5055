#pragma once

// Finds a schedule of the two workers that prints a given text, whatever the
// number of preemptions it needs, and the fewest preemptions that do.
//
// The search is guided by the text: every insertion must continue it, so a
// printed value must be what the worker read. It moves both workers through
// their step trees (worker_model.h) and keeps each state it reaches (where
// each worker stands, the locks they hold, the array, who ran last) once,
// first in the order of the preemptions spent to reach it, so the first
// schedule found has the fewest. If that order exceeds the search's memory,
// it looks depth first for any schedule, its preemptions then being only the
// fewest found, unless trying every schedule with fewer preemptions, which
// needs no memory for states, rules them out. Every schedule it gives was
// replayed and printed the text.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "execution/execution.h"

namespace racelab {

struct TextSearchLimits {
    // The most states each part of the search keeps (each takes about 40
    // bytes with its share of the tables).
    std::size_t maxStates = 600'000;
    // Then the schedules with fewer preemptions than the one found, up to
    // this many, are tried, at most boundedRuns of them.
    int boundedPreemptions = 2;
    std::uint64_t boundedRuns = 2'000'000;
};

struct TextSearchResult {
    std::optional<Schedule> schedule;
    // No schedule with fewer preemptions prints the text.
    bool fewestProven = false;
    // Every schedule was ruled out: none prints the text.
    bool impossible = false;
    std::uint64_t states = 0;     // states reached, over both parts
    std::uint64_t runs = 0;       // schedules tried one by one
    std::size_t memoryBytes = 0;  // the most that the search held at once
};

TextSearchResult FindSchedule(const Bodies& bodies, const std::string& text,
                              const TextSearchLimits& limits = {});

// What each worker inserted (the sort's text, then multiply's), in CR LF,
// in every schedule that prints the text: which of its pieces each worker
// printed, in all the ways there are. Empty when no schedule prints it;
// nothing when the search could not visit every state within its limits.
std::optional<std::set<std::array<std::string, 2>>>
WorkersTexts(const Bodies& bodies, const std::string& text, const TextSearchLimits& limits = {});

}  // namespace racelab
