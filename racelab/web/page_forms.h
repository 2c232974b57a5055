#pragma once

// The forms in which the page receives what racelab composed: a screen of
// play, the keys' groups and the palette, the lessons of the lock's
// placements as JSON, and which kind of text a learner handed in.

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "game/game.h"
#include "receipts/class_check.h"
#include "tell/lock_lessons.h"
#include "views/play.h"

namespace racelab {

// Each line as its runs of text, each in one colour: [["thread1", "text"],
// ["plain", " more"], ...]; the colours are the palette's names.
nlohmann::json ScreenJson(const Screen& screen);

// The palette as the page's screen shows it: [{"name", "colour", "bold",
// "reverse", "background"}, ...].
nlohmann::json PaletteJson();

// The keys' groups: [{"keys": ["s", "m"], "does": "step a/b"}, ...].
nlohmann::json KeysJson(const std::vector<KeyGroup>& keys);

// What racelab locks tells of a lesson: {"intro", "header", "rows":
// [{"variant", "line", "lesson", "broken", "fewest": {"searched",
// "complete", "kinds"}}, ...], "legend"}, "kinds" the fewest preemptions for
// each kind of damage.
nlohmann::json LockLessonsJson(const LockLessons& told, std::size_t kinds);

// The fewest preemptions of the variant's row in LockLessonsJson's answer;
// none when it has no such row.
std::optional<FewestPreemptions> FewestOfVariant(const nlohmann::json& lessons,
                                                 std::string_view variant);

// A class's receipts checked: {"summary", "won", "notWon", "rejected",
// "rows": [{"line", "name", "lesson", "program", "variant", "challenge",
// "result" ("won", "not won", "rejected"), "why", "preemptions" (-1 where not
// replayed), "fewest" (as a row shows it), "sameAs" (as a row shows it),
// "same" (the rows, from 0, with the same schedule under another name),
// "receipt"}, ...], "csv"}.
nlohmann::json CheckJson(const ClassCheck& check);

// Whether the text is a schedule as play saves it (lessons/schedule_file.h),
// rather than an output: it begins with the saved schedule's first line, or
// reads as a schedule throughout.
bool IsSavedSchedule(std::string_view text);

}  // namespace racelab
