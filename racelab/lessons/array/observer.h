#pragma once

// What a run of the two workers of mutu and galmee did wrong, decided from
// what happened in it, not from its text: the array lesson's observer of
// each run (execution.h).

#include <memory>

#include "execution/execution.h"

namespace racelab::array_lesson {

std::unique_ptr<RunObserver> MakeObserver();

}  // namespace racelab::array_lesson
