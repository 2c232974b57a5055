#pragma once

// The lock order lesson: kreuz's two transfers take two accounts' locks in
// opposite orders and can each hold one and wait for the other for ever;
// reihe's take them in one order and never do.

#include "lessons/lesson.h"

namespace racelab::transfers_lesson {

const Lesson& TheLesson();

}  // namespace racelab::transfers_lesson
