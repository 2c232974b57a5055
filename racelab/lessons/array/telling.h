#pragma once

// A cause of damage to a run of the workers of mutu and galmee in words:
// the one sentence, with its steps and values, that every view tells of
// it, so that text, picture and play say the same.

#include <string>
#include <string_view>
#include <vector>

#include "causes/words.h"
#include "execution/execution.h"
#include "lessons/array/causes.h"

namespace racelab::array_lesson {

// The cause in one sentence. The run must be the traced run it was found in.
std::string TellCause(const Outcome& traced, const Cause& cause);

// Who waited for the lock, and where that put the multiply worker's
// announcement: lines each indented by two blanks and ending in "\n".
std::string TellAnnouncedBeforeLock(const Outcome& traced, const AnnouncedBeforeLock& story);

}  // namespace racelab::array_lesson
