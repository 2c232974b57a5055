#pragma once

// What racelab explain tells: the schedule behind a text that a learner
// hands in, found by the search that the text guides, replayed and told; or
// a saved schedule, told. Composed once, for the command line and the page.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "execution/execution.h"
#include "execution/placements.h"
#include "tell/story.h"

namespace racelab {

// Far more than any output: the programs print about 340 bytes.
inline constexpr std::size_t kMaxOutputBytes = std::size_t{1} << 20;

struct Explanation {
    // 0 when a schedule is told; 1 when no schedule prints the text, or
    // none was found; 2 when the input cannot be used.
    int status = 0;
    // With status 2: why, in one sentence. Otherwise nothing.
    std::string refusal;
    // What is told, each line ending in "\n".
    std::string text;
    // With status 0: the schedule told, its replay with its causes, and the
    // title of its picture.
    std::optional<Schedule> schedule;
    Told told;
    std::string pictureTitle;
};

// The text in `bytes` as one of the program's outputs (ReadOutput), judged by
// the workers with the placement's guards, and by mutu's lock. `name` names
// the input in what is told: "racy.txt", "standard input".
Explanation ExplainOutput(std::string_view program, const Placement& placement,
                          std::string_view bytes, std::string_view name);

// The schedule saved in `bytes` (schedule_file.h), replayed and told.
Explanation ExplainSavedSchedule(std::string_view bytes, std::string_view name);

}  // namespace racelab
