#pragma once

// falls's, weck's and warte's producer and consumers as racelab runs them:
// their own code on traced twins of the slot's section, conditions and
// item, and main's last line.

#include <span>

#include "lessons/lesson.h"

namespace racelab::buffer_lesson {

// The one cell, the slot's item; the one lock, the slot's section; the
// conditions "filled" and "emptied", and weck's one for both.
enum Cell : int { kItem = 0 };
enum Lock : int { kSection = 0 };
enum Condition : int { kFilled = 0, kEmptied = 1, kFilledOrEmptied = 2 };

std::span<const Variant> Variants();

// What main prints once every thread is done, or found stuck.
void PrintEnd(Tracer& tracer, bool deadlocked);

}  // namespace racelab::buffer_lesson
