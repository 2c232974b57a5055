#pragma once

// A schedule that prints a given text, as a search finds it: a lesson's
// own search that the text guides, or one that explores the lesson's
// schedules until one prints the text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "execution/execution.h"

namespace racelab {

struct TextSearchResult {
    std::optional<Schedule> schedule;
    // No schedule with fewer preemptions prints the text.
    bool fewestProven = false;
    // No schedule with fewer than this many preemptions prints it.
    int fewestAtLeast = 0;
    // Every schedule was ruled out: none prints the text.
    bool impossible = false;
    std::uint64_t states = 0;     // states reached, over all parts
    std::size_t memoryBytes = 0;  // the most that the search held at once
};

}  // namespace racelab
