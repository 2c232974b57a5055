#pragma once

// Why a traced run of the workers of mutu and galmee went wrong: for each
// kind of damage in it, the steps of the trace that made it, each in its
// role. Built once from the trace, here and nowhere else; the views (text,
// picture, play) tell these causes and decide nothing.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "causes/cause.h"
#include "execution/execution.h"
#include "lessons/array/kinds.h"
#include "lessons/array/threads.h"

namespace racelab::array_lesson {

enum class Mechanism : std::uint8_t {
    // The multiply worker began its array line between the sort's two
    // lines. steps: the insertions of the prefixes of the sort's unsorted
    // line, multiply's line and the sort's sorted line.
    LineBetweenLines,
    // One worker began an array line while the other's was not done.
    // steps: the first line's beginning, the second line's beginning, the
    // first line's line end.
    LineInsideLine,
    // The sort printed a doubled value while the doublings were under way.
    // steps: the sort's read of the doubled value, the doubling write that
    // made it, and the read of the line that came before the last doubling
    // (the same step, or an earlier one).
    PrintedDuringDoublings,
    // A value the sort had placed was doubled before it was printed.
    // steps: the swap's write that placed it at [position], the first and
    // the last doubling of [position] after that, the reads that printed
    // [position] and [position + 1].
    DoubledAfterPlaced,
    // The pass for [position] compared two elements and kept the second
    // as the smaller; one of them was doubled after it was read, the pass
    // never compared them again, and the first ended smaller than what the
    // pass placed. steps: the read of the element it rejected, the read of
    // the one it kept, the first and last doubling of either after the
    // earlier read (and before the pass's swap), the swap's write to
    // [position], the reads that printed [position] and [position + 1].
    ChangedAfterCompared,
    // The pass for [position] read elements that were doubled after it read
    // them and before its swap, which it did on what it had read: its
    // choice, or the values it moved, no longer stood. steps: the pass's
    // last read of each such element before its first doubling, then the
    // first and last of those doublings, the swap's write to [position],
    // the reads that printed [position] and [position + 1].
    DoubledDuringPass,
    // A worker read an element, the other wrote it, and the first then
    // wrote over that, from what it had read before: a lost update.
    // steps: the read of what the writer writes (or doubles), the other
    // worker's first and last write to the element after it, the
    // overwriting write.
    LostUpdate,
};

// What a step that a cause names did in it, as Mechanism says for each.
enum class Role : std::uint8_t {
    SortFirstLineBegins,         // LineBetweenLines
    MultiplyLineBegins,          //
    SortSecondLineBegins,        //
    LineBegins,                  // LineInsideLine
    LineBeginsInside,            //
    FirstLineEnds,               //
    PrintedDoubled,              // PrintedDuringDoublings
    DoublingThatMadeIt,          //
    PrintedBeforeDoublingsDone,  //
    ComparedRejected,            // ChangedAfterCompared
    ComparedKept,                //
    ReadByPass,                  // DoubledDuringPass
    DoubledAfter,                // the passes' mechanisms
    Placed,                      //
    Printed,                     //
    PrintedNextSmaller,          //
    StaleRead,                   // LostUpdate
    WrittenMeanwhile,            //
    OverwritingWrite,            //
};

// The role in a few words, as a picture labels the step: "stale read".
const char* RoleName(Role role);

constexpr int Id(Damage damage)
{
    return static_cast<int>(damage);
}
constexpr int Id(Mechanism mechanism)
{
    return static_cast<int>(mechanism);
}
constexpr int Id(Role role)
{
    return static_cast<int>(role);
}
inline Damage DamageOf(const Cause& cause)
{
    return static_cast<Damage>(cause.damage);
}
inline Mechanism MechanismOf(const Cause& cause)
{
    return static_cast<Mechanism>(cause.mechanism);
}

// The pairs (from, to), positions in cause.steps, where the later step
// carries the value that the earlier read or made: the stale read and the
// write from it, the doubling and the print of what it made, the value
// placed and its print.
std::vector<std::pair<std::size_t, std::size_t>> CarriedValues(const Cause& cause);

// For a cause of mixed or misordered lines, the steps (of the trace) where
// the worker that the other broke into opened what it broke into and
// closed it: the sort's two lines, or a line's beginning and its end.
// Nothing for the other mechanisms.
std::optional<std::pair<std::size_t, std::size_t>> BrokenInto(const Cause& cause);

// The causes of each kind of damage in the run, in the order of Damage, at
// most one for each kind the run shows. The run must have been made with
// RunOptions::trace, of the setup given. A cause of damage to the array
// is named only if the run replayed with that cause undone (the other
// worker's steps moved out of the stretch it broke into, before it or
// after it) is free of that damage: of the descent at its position, of
// the loss of that value or of that doubling. Where no single cause is
// that, none is named.
std::vector<Cause> FindCauses(const Setup& setup, const Outcome& traced);

// Where the lock put the multiply worker's announcement in a run where a
// worker waited for it: printed (step `announced`) before the multiply
// worker took the lock (step `locked`), so inside the sort's block.
struct AnnouncedBeforeLock {
    std::size_t announced = 0;
    std::size_t locked = 0;
};

// Found in a traced run; nothing when no worker waited for the lock or the
// announcement fell outside the sort's block.
std::optional<AnnouncedBeforeLock> FindAnnouncedBeforeLock(const Outcome& traced);

// The worker's writes to the element strictly between steps `after` and
// `before` (indices into the trace), in order.
std::vector<std::size_t> WritesBetween(const Outcome& traced, Worker worker, int cell,
                                       std::size_t after, std::size_t before);

// How many doublings the multiply worker has written before step `step`.
std::size_t DoublingsBefore(const Outcome& traced, std::size_t step);

// Whether doubling the initial value at [origin] 0 to 100 times, modulo
// 2^32, makes the value.
bool DoublingsMake(std::size_t origin, std::uint32_t value);

// The initial value that a value stems from (an initial value doubled 0 to
// 100 times, modulo 2^32), or -1 if none does. 0 stems from several; the
// first is given.
int OriginOf(std::uint32_t value);

}  // namespace racelab::array_lesson
