/*
 * Unguarded bodies come from the placement "none", guarded ones from "whole".
 */
#include "execution/bodies.h"

#include "execution/placements.h"

namespace racelab {

Bodies UnguardedBodies()
{
    return FindPlacement("none")->bodies;
}

Bodies GuardedBodies()
{
    return FindPlacement("whole")->bodies;
}

}  // namespace racelab
