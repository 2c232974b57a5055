#pragma once

// The two workers of mutu and galmee as the array lesson numbers them among
// its threads.

#include "execution/traced.h"

namespace racelab::array_lesson {

using Worker = ThreadId;
inline constexpr Worker kSort = 0;
inline constexpr Worker kMultiply = 1;

constexpr Worker Other(Worker worker)
{
    return worker == kSort ? kMultiply : kSort;
}

// "sort" or "multiply".
constexpr const char* WorkerName(Worker worker)
{
    return worker == kSort ? "sort" : "multiply";
}

}  // namespace racelab::array_lesson
