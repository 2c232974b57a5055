#pragma once

// kreuz's and reihe's transfers as racelab runs them: their own code on
// traced twins of the two accounts' sections and balances, and main's last
// line.

#include <span>

#include "lessons/lesson.h"

namespace racelab::transfers_lesson {

// The cells: each account's balance; the locks: each account's section.
enum Cell : int { kBalanceA = 0, kBalanceB = 1 };
enum Lock : int { kSectionA = 0, kSectionB = 1 };

std::span<const Variant> Variants();

// What main prints once both transfers are done, or found stuck.
void PrintEnd(Tracer& tracer, bool deadlocked);

}  // namespace racelab::transfers_lesson
