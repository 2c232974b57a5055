#pragma once

// The check-then-act lesson: spalt's two withdrawals check the balance
// under the lock and take their money under it again, and both can take
// it on checks that no longer hold; ganz holds one section over both.

#include "lessons/lesson.h"

namespace racelab::withdrawals_lesson {

const Lesson& TheLesson();

}  // namespace racelab::withdrawals_lesson
