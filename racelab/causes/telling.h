#pragma once

// A cause in words: the one sentence, with its steps and values, that every
// view tells of it, so that text, picture and play say the same.

#include <string>
#include <string_view>
#include <vector>

#include "causes/causes.h"
#include "causes/words.h"
#include "execution/execution.h"

namespace racelab {

// The cause in one sentence. The run must be the traced run it was found in.
std::string TellCause(const Outcome& traced, const Cause& cause);

// The kind of damage and its cause: "a doubling lost: " and TellCause; or,
// where no single cause was found (FindCauses), that more than one
// interleaving makes it, so that no single cause is `shown` ("told").
std::string TellDamage(const Outcome& traced, const std::vector<Cause>& causes, Damage damage,
                       std::string_view shown);

// Who waited for the lock, and where that put the multiply worker's
// announcement: lines each indented by two blanks and ending in "\n".
std::string TellAnnouncedBeforeLock(const Outcome& traced, const AnnouncedBeforeLock& story);

}  // namespace racelab
