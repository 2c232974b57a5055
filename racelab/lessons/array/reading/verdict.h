#pragma once

// What one printed output of mutu or galmee shows, judged from its text:
// whether the lock allows it and, if not, which kinds of damage it shows,
// each with why. Some kinds can be read off the text for certain (the
// order of the lines, two array lines in one, a line's values when no other
// worker can have printed among them); others only a schedule shows, and
// the text can at most make them possible.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "execution/execution.h"
#include "lessons/array/search/text_search.h"
#include "reading/verdict.h"

namespace racelab::array_lesson {

// Why the lock rules the text out, from its form: the multiply block inside
// the sort block, or else the first place where the text leaves every
// output that the lock allows (locked_outputs.h). Nothing when the
// lock allows it.
std::optional<std::string> WhyTheLockForbids(std::string_view text);

// The sort's own lines are judged in every way that a schedule of galmee's
// workers prints the text, as the search finds them within its limits.
Verdict JudgeText(const std::string& output, const TextSearchLimits& limits = {});

// The output's lines as the user saw them, each marked with what the text
// shows wrong in it; an empty line shows as "(empty line)"; each line ends
// in "\n".
std::string MarkedLines(const std::string& output);

}  // namespace racelab::array_lesson
