#pragma once

// Where a lock can stand in the workers' code, and how much of it is enough:
// each placement fills the places for a guard in the workers' own code
// (arraydemo/guards.h) in its own way, from a family of locks Lock<0> and
// Lock<1>. racelab instantiates them with its traced locks; a program could
// instantiate them with real ones. This one table is what explore,
// explain, play, locks and the tests read.

#include <string>
#include <string_view>
#include <vector>

#include "execution/traced.h"
#include "guards.h"

namespace racelab {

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

struct Placement {
    std::string_view name;   // on the command line: "none", "whole", ...
    std::string_view title;  // "no lock (galmee)"
    Bodies bodies;
    // The places it fills with a lock, as the workers' code names them:
    // "Guards::Sort", ...
    std::vector<std::string_view> locked;
};

// In the order of the table: no lock, the whole-work lock of mutu, and the
// placements between them.
const std::vector<Placement>& Placements();

// The placement of that name, or none.
const Placement* FindPlacement(std::string_view name);

// The placement that `lock` names or, when it is empty, the program's own:
// whole for "mutu", none for "galmee"; none when `lock` names none.
const Placement* PlacementFor(std::string_view program, std::string_view lock);

// "none, whole, late, ..."
std::string_view PlacementNames();

// Whose workers run with the placement: "galmee's workers", "mutu's
// workers", or "the workers with " and its title ("The ..." to begin a
// sentence).
std::string WorkersOf(const Placement& placement, bool beginsSentence = false);

// The sentence that refuses a lock that names no placement.
std::string NotAPlacement(std::string_view lock);

}  // namespace racelab
