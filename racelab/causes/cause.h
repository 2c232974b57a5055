#pragma once

// Why a traced run went wrong: for a kind of damage in it, the steps of
// the trace that made it, each in the role it played. A lesson finds its
// causes once from the trace; the views (text, picture, play) tell them
// and decide nothing.

#include <cstddef>
#include <vector>

namespace racelab {

struct Cause {
    int damage = 0;     // the kind of damage, the lesson's number for it
    int mechanism = 0;  // how it came about, the lesson's number for it
    // Indices into the trace, as the mechanism says, and what each of them
    // did: a role, the lesson's number for it.
    std::vector<std::size_t> steps;
    std::vector<int> roles;
    int position = -1;  // a cell or a position that the cause is about, where it names one

    // The first and the last step in the role; SIZE_MAX when no step is.
    std::size_t First(int role) const;
    std::size_t Last(int role) const;
    // Every step in the role, in the cause's order.
    std::vector<std::size_t> All(int role) const;
};

// The cause of the kind of damage, or nothing where none was found.
const Cause* CauseOf(const std::vector<Cause>& causes, int damage);
template <class Kind>
const Cause* CauseOf(const std::vector<Cause>& causes, Kind damage)
{
    return CauseOf(causes, static_cast<int>(damage));
}

}  // namespace racelab
