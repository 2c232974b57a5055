#include "lessons/array/placements.h"

#include <type_traits>

#include "workers.h"

namespace racelab::array_lesson {

namespace {

// The traced twin of a program's guard: no lock stays no lock, and the
// program's one lock becomes traced lock 0.
template <class ProgramGuard>
using Twin = std::conditional_t<std::is_same_v<ProgramGuard, NoLock>, NoLock, TracedLock<0>>;

// A program's guards with each place filled by the traced twin of its guard.
template <class Program>
struct TracedTwin {
    using Sort = Twin<typename Program::Sort>;
    using SortAfterFirstLine = Twin<typename Program::SortAfterFirstLine>;
    using MultiplyWhole = Twin<typename Program::MultiplyWhole>;
    using Multiply = Twin<typename Program::Multiply>;
    using Pass = Twin<typename Program::Pass>;
    using Swap = Twin<typename Program::Swap>;
    using Doubling = Twin<typename Program::Doubling>;
};

using TracedArray = std::array<TracedCell<>, kArraySize>;

// The two workers' bodies with the guards, on a traced array and stream.
template <class Guards>
std::vector<Body> BodiesOf()
{
    return {[](Tracer& tracer, runtime::RandomSequence&) {
                TracedArray array;
                Bind(array, tracer);
                TracedStream out(tracer);
                SortWork<Guards>(array, out);
            },
            [](Tracer& tracer, runtime::RandomSequence& random) {
                TracedArray array;
                Bind(array, tracer);
                TracedStream out(tracer);
                MultiplyWork<Guards>(array, out, random);
            }};
}

// A placement between galmee's and mutu's, which no program has.
Variant Other(std::string_view name, std::string_view title, std::vector<Body> bodies)
{
    Variant variant;
    variant.name = name;
    variant.title = title;
    variant.bodies = std::move(bodies);
    return variant;
}

}  // namespace

std::span<const Variant> Placements()
{
    using namespace placement;
    // With the lock, three preemptions reach every schedule there is.
    static const std::vector<Variant> placements{
        {"none", "no lock (galmee)", "galmee", BodiesOf<TracedTwin<GalmeeGuards>>(), 2,
         ", without the lock", ""},
        {"whole", "one lock over each worker's whole work (mutu)", "mutu",
         BodiesOf<TracedTwin<MutuGuards>>(), 3, ", with the lock",
         "The lock keeps the sort's block (its two lines and the sort) and the multiply block "
         "(the doublings and its last line) apart: one is done before the other begins, so "
         "neither sees the other's work half done."},
        Other("late", "the sort takes the lock after its first line",
              BodiesOf<TooLate<TracedLock>>()),
        Other("announce", "the multiply worker announces itself under the lock",
              BodiesOf<AnnouncedUnderLock<TracedLock>>()),
        Other("two-locks", "each worker a lock of its own", BodiesOf<TwoLocks<TracedLock>>()),
        Other("doubling", "each doubling locked", BodiesOf<EachDoubling<TracedLock>>()),
        Other("swap", "each swap locked", BodiesOf<EachSwap<TracedLock>>()),
        Other("doubling+swap", "each doubling and each swap locked",
              BodiesOf<EachDoublingAndSwap<TracedLock>>()),
        Other("pass+doubling", "each pass of the sort and each doubling locked",
              BodiesOf<EachPassAndDoubling<TracedLock>>()),
    };
    return placements;
}

const Variant* FindPlacement(std::string_view name)
{
    for (const Variant& placement : Placements())
        if (placement.name == name)
            return &placement;
    return nullptr;
}

std::string NotAPlacement(std::string_view lock)
{
    std::string names;
    for (const Variant& placement : Placements())
        names += (names.empty() ? "" : ", ") + std::string(placement.name);
    return std::string(lock) + " is not a placement of the lock; the placements are " + names;
}

}  // namespace racelab::array_lesson
