#pragma once

// Where a lock can stand in the workers' code, and how much of it is enough:
// each placement fills the places for a guard in the workers' own code
// (arraydemo/guards.h) in its own way, from a family of locks Lock<0> and
// Lock<1>. racelab instantiates them with its traced locks; a program could
// instantiate them with real ones. The placements are the array lesson's
// variants, mutu's and galmee's among them.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "execution/traced.h"
#include "guards.h"
#include "lessons/lesson.h"

namespace racelab::array_lesson {

namespace placement {

// The sort takes the lock only after printing its first line.
template <template <int> class Lock>
struct TooLate : GalmeeGuards {
    using SortAfterFirstLine = Lock<0>;
    using Multiply = Lock<0>;
};

// The multiply worker announces itself under the lock.
template <template <int> class Lock>
struct AnnouncedUnderLock : GalmeeGuards {
    using Sort = Lock<0>;
    using MultiplyWhole = Lock<0>;
};

// Each worker holds a lock of its own over its whole work.
template <template <int> class Lock>
struct TwoLocks : GalmeeGuards {
    using Sort = Lock<0>;
    using Multiply = Lock<1>;
};

template <template <int> class Lock>
struct EachDoubling : GalmeeGuards {
    using Doubling = Lock<0>;
};

template <template <int> class Lock>
struct EachSwap : GalmeeGuards {
    using Swap = Lock<0>;
};

template <template <int> class Lock>
struct EachDoublingAndSwap : GalmeeGuards {
    using Doubling = Lock<0>;
    using Swap = Lock<0>;
};

template <template <int> class Lock>
struct EachPassAndDoubling : GalmeeGuards {
    using Pass = Lock<0>;
    using Doubling = Lock<0>;
};

}  // namespace placement

// In the order of the table: no lock (galmee), the whole-work lock of mutu,
// and the placements between them.
std::span<const Variant> Placements();

// The placement of that name, or none.
const Variant* FindPlacement(std::string_view name);

// The sentence that refuses a lock that names no placement.
std::string NotAPlacement(std::string_view lock);

}  // namespace racelab::array_lesson
