#pragma once

// The forms in which the page receives what racelab composed: a screen of
// play and the lessons of the lock's placements as JSON, the key line's
// groups, and which kind of text a learner handed in.

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "tell/lock_lessons.h"
#include "views/play.h"

namespace racelab {

// Each line as its runs of text, each in one colour: [["sort", "text"],
// ["plain", " more"], ...]; the colours are Colour's names in lower case.
nlohmann::json ScreenJson(const Screen& screen);

// What racelab locks tells: {"intro", "header", "rows": [{"placement",
// "line", "lesson", "broken", "fewest": {"searched", "complete", "kinds"}},
// ...], "legend"}, "kinds" the fewest preemptions for each kind of damage.
nlohmann::json LockLessonsJson(const LockLessons& told);

// The fewest preemptions of the placement's row in LockLessonsJson's
// answer; none when it has no such row.
std::optional<FewestPreemptions> FewestOfPlacement(const nlohmann::json& lessons,
                                                   std::string_view placement);

// The key line's groups ("s/m step sort/multiply  u undo  ..."), each as its
// keys and its words: [{"keys": ["s", "m"], "does": "step sort/multiply"}, ...].
nlohmann::json KeyGroups(std::string_view keyLine);

// Whether the text is a schedule as play saves it (schedule_file.h), rather
// than an output: it begins with the saved schedule's first line, or reads
// as a schedule throughout.
bool IsSavedSchedule(std::string_view text);

}  // namespace racelab
