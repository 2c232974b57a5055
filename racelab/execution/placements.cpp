/*
 * Builds the one table of lock placements and looks entries up by name. Twin and TracedTwin turn a
 * program's own guard set into traced locks, so galmee and mutu run the same traced workers as the
 * placements between them. BodiesOf instantiates both workers for one guard set. The table is
 * built once, on the first call to Placements, and every other function here reads it or its
 * names.
 */
#include "execution/placements.h"

#include <type_traits>

#include "workers.h"

namespace racelab {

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

// Each lambda captures nothing: the guards SortWork and MultiplyWork take at each of their places
// are fixed by Guards at compile time.
template <class Guards>
Bodies BodiesOf()
{
    return {[](TracedArray& array, TracedStream& out) { SortWork<Guards>(array, out); },
            [](TracedArray& array, TracedStream& out, runtime::RandomSequence& random) {
                MultiplyWork<Guards>(array, out, random);
            }};
}

}  // namespace

const std::vector<Placement>& Placements()
{
    using namespace placement;
    // A function-local static is built on the first call and shared by every later one, so the
    // pointers FindPlacement returns stay valid for the program's life. Each entry's last field
    // names, as text, the places its guard set fills with a lock.
    static const std::vector<Placement> placements{
        {"none", "no lock (galmee)", BodiesOf<TracedTwin<GalmeeGuards>>(), {}},
        {"whole",
         "one lock over each worker's whole work (mutu)",
         BodiesOf<TracedTwin<MutuGuards>>(),
         {"Guards::Sort", "Guards::Multiply"}},
        {"late",
         "the sort takes the lock after its first line",
         BodiesOf<TooLate<TracedLock>>(),
         {"Guards::SortAfterFirstLine", "Guards::Multiply"}},
        {"announce",
         "the multiply worker announces itself under the lock",
         BodiesOf<AnnouncedUnderLock<TracedLock>>(),
         {"Guards::Sort", "Guards::MultiplyWhole"}},
        {"two-locks",
         "each worker a lock of its own",
         BodiesOf<TwoLocks<TracedLock>>(),
         {"Guards::Sort", "Guards::Multiply"}},
        {"doubling",
         "each doubling locked",
         BodiesOf<EachDoubling<TracedLock>>(),
         {"Guards::Doubling"}},
        {"swap", "each swap locked", BodiesOf<EachSwap<TracedLock>>(), {"Guards::Swap"}},
        {"doubling+swap",
         "each doubling and each swap locked",
         BodiesOf<EachDoublingAndSwap<TracedLock>>(),
         {"Guards::Doubling", "Guards::Swap"}},
        {"pass+doubling",
         "each pass of the sort and each doubling locked",
         BodiesOf<EachPassAndDoubling<TracedLock>>(),
         {"Guards::Pass", "Guards::Doubling"}},
    };
    return placements;
}

const Placement* FindPlacement(std::string_view name)
{
    // A linear search over the table; a name not in it gives nullptr.
    for (const Placement& placement : Placements())
        if (placement.name == name)
            return &placement;
    return nullptr;
}

// An empty lock picks the program's own placement: "whole" for "mutu", "none" for any other
// program. A non-empty lock is looked up as given, so "mutu" with "swap" gives the swap placement.
const Placement* PlacementFor(std::string_view program, std::string_view lock)
{
    return FindPlacement(!lock.empty() ? lock : program == "mutu" ? "whole" : "none");
}

std::string_view PlacementNames()
{
    // The names are written out by hand in table order, so a placement added to Placements must be
    // added here too.
    return "none, whole, late, announce, two-locks, doubling, swap, doubling+swap, pass+doubling";
}

std::string WorkersOf(const Placement& placement, bool beginsSentence)
{
    // The two programs' own placements are matched by name, not title; "late" with beginsSentence
    // gives "The workers with the sort takes the lock after its first line".
    if (placement.name == "none")
        return "galmee's workers";
    if (placement.name == "whole")
        return "mutu's workers";
    return (beginsSentence ? "The workers with " : "the workers with ") +
        std::string(placement.title);
}

std::string NotAPlacement(std::string_view lock)
{
    return std::string(lock) + " is not a placement of the lock; the placements are " +
        std::string(PlacementNames());
}

}  // namespace racelab
