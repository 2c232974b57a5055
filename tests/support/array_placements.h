#pragma once

// The array lesson as the tests reach it: its lesson, its placements and
// what an execution of each needs.

#include <string>
#include <string_view>

#include "lessons/array/array_lesson.h"
#include "lessons/array/kinds.h"
#include "lessons/array/placements.h"
#include "lessons/array/threads.h"

namespace racelab {

inline const Lesson& ArrayLesson()
{
    return array_lesson::TheLesson();
}

// The placement of the lock of that name: "none" (galmee's), "whole"
// (mutu's), ...
inline const Variant& Placement(std::string_view name)
{
    return *array_lesson::FindPlacement(name);
}

inline Setup SetupOf(std::string_view placement)
{
    return ArrayLesson().SetupOf(Placement(placement));
}

// "sort first, preempted after step 3".
inline std::string Named(const Schedule& schedule)
{
    return Describe(schedule, ArrayLesson().ThreadNames());
}

}  // namespace racelab
