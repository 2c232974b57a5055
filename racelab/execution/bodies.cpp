#include "execution/bodies.h"

#include <type_traits>

#include "guards.h"
#include "workers.h"

namespace racelab {

namespace {

// The traced twin of a program's guard: no lock stays no lock, and the
// program's one lock becomes traced lock 0.
template <class ProgramGuard>
using TracedGuard =
    std::conditional_t<std::is_same_v<ProgramGuard, NoLock>, NoLock, TracedLock<0>>;

template <class ProgramGuard>
Bodies BodiesOf()
{
    using Guard = TracedGuard<ProgramGuard>;
    return {[](TracedArray& array, TracedStream& out) { SortWork<Guard>(array, out); },
            [](TracedArray& array, TracedStream& out, runtime::RandomSequence& random) {
                MultiplyWork<Guard>(array, out, random);
            }};
}

}  // namespace

Bodies UnguardedBodies()
{
    return BodiesOf<GalmeeGuard>();
}

Bodies GuardedBodies()
{
    return BodiesOf<MutuGuard>();
}

}  // namespace racelab
