#pragma once

// The condition lesson: a producer and two consumers hand four items
// through a slot of one, each sleeping on a condition while the slot is
// not as it needs it. falls's consumers check with if and can take from
// the empty slot; weck's share one condition and can all fall asleep;
// warte's do neither.

#include "lessons/lesson.h"

namespace racelab::buffer_lesson {

const Lesson& TheLesson();

}  // namespace racelab::buffer_lesson
