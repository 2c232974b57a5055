/*
 * Looks up a cause's steps by the role each one played, and finds a cause by its kind of damage.
 * Roles and steps are paired by index, and only as far as both lists reach.
 */
#include "causes/cause.h"

#include <algorithm>

namespace racelab {

std::size_t Cause::First(int role) const
{
    for (std::size_t k = 0; k < roles.size() && k < steps.size(); ++k)
        if (roles[k] == role)
            return steps[k];
    return static_cast<std::size_t>(-1);
}

std::size_t Cause::Last(int role) const
{
    const std::vector<std::size_t> all = All(role);
    // Last goes through All, so it keeps the same pairing and gives SIZE_MAX when no step has the
    // role.
    return all.empty() ? static_cast<std::size_t>(-1) : all.back();
}

std::vector<std::size_t> Cause::All(int role) const
{
    std::vector<std::size_t> all;
    for (std::size_t k = 0; k < roles.size() && k < steps.size(); ++k)
        if (roles[k] == role)
            all.push_back(steps[k]);
    return all;
}

const Cause* CauseOf(const std::vector<Cause>& causes, int damage)
{
    const auto found = std::find_if(causes.begin(), causes.end(),
                                    [&](const Cause& cause) { return cause.damage == damage; });
    // The first cause with that damage wins. The pointer points into the vector, so it holds only
    // while the vector is unchanged.
    return found == causes.end() ? nullptr : &*found;
}

}  // namespace racelab
