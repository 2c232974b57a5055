#pragma once

// The array lesson: the two workers of mutu and galmee on their shared
// array, with every placement of the lock between galmee's none and mutu's
// whole work, as racelab explores, judges and tells them.

#include "lessons/lesson.h"

namespace racelab::array_lesson {

const Lesson& TheLesson();

}  // namespace racelab::array_lesson
