#pragma once

// spalt's and ganz's withdrawals as racelab runs them: their own code on
// traced twins of the account's section and balance, and main's last line.

#include <span>

#include "lessons/lesson.h"

namespace racelab::withdrawals_lesson {

// The one cell, the balance, and the one lock, the account's section.
enum Cell : int { kBalance = 0 };
enum Lock : int { kSection = 0 };

std::span<const Variant> Variants();

// What main prints once both withdrawals are done.
void PrintEnd(Tracer& tracer, bool deadlocked);

}  // namespace racelab::withdrawals_lesson
