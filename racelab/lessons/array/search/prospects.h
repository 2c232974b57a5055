#pragma once

// Whether a state of the search can still print the rest of the output
// being explained, judged from the values that the output's splits between
// the workers (text_split.h) allow each print read not yet taken. These are
// necessary conditions only: a state they rule out never prints the output;
// one they let through may still fail later. They rest on three facts of
// the workers' code:
// - values only move and double, so each is an initial value doubled so
//   many times (its lineage), and a lineage gone from the array and from
//   both workers' hands never comes back;
// - the multiply worker doubles the same elements at the same steps in
//   every run (its own random sequence decides them), each by a read and a
//   write of twice what it read;
// - once the sort's pass for [i] is done it never writes [i] again, and it
//   never reads an element before its current pass (step_layout.h); and
//   the element it takes as the smallest changes only to the one it has
//   just compared, so an element that the pass has compared and not taken
//   is never taken.
// So an element the sort is done with changes only by the doublings still
// to come, which tells exactly what its print reads will return; and every
// value still to be printed from the other elements comes from a lineage
// that they or the workers hold, doubled no more often yet.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "execution/execution.h"
#include "lessons/array/search/shapes.h"
#include "lessons/array/search/text_split.h"
#include "lessons/array/search/worker_model.h"
#include "lessons/array/values.h"

namespace racelab::array_lesson {

class Prospects {
public:
    // Each slot may print any value that some split of the output gives it.
    Prospects(const TextSplit& split, const std::array<WorkerShape, 2>& shapes);
    // Each slot prints a value that one of these splits gives it.
    Prospects(const std::vector<TextSplit::Way>& ways, const std::array<WorkerShape, 2>& shapes);

    // Whether the worker's read at this step may return the value: true
    // unless it is a print read and the output shows other values there.
    bool MayRead(Worker worker, std::uint32_t step, std::uint32_t value) const;

    // Where the search stands.
    struct Standing {
        std::array<std::uint32_t, 2> steps{};   // taken by each worker
        std::span<const std::uint32_t> values;  // the array
        ModelStep sortNext;                     // the sort's next step
        ModelStep multiplyNext;                 // the multiply worker's next step
        // Values the sort holds to write or print (WorkerPositions::Held).
        std::span<const std::uint32_t> sortHolds;
    };
    // Whether every print read still to come can return a value that the
    // output shows for it.
    bool Possible(const Standing& standing) const;

private:
    void Prepare();
    bool FinalElementsAgree(const Standing& standing, int passesDone) const;
    bool LineagesRemain(const Standing& standing, int passesDone) const;
    bool PassTakesWhatLands(const Standing& standing, int passesDone) const;

    // A print read still to come, and what it may return.
    struct Read {
        Worker worker = kSort;
        std::uint32_t step = 0;
        int element = 0;
        std::vector<std::uint32_t> allowed;  // sorted
        std::vector<Lineage> lineages;       // every way each allowed value comes about
    };

    const std::array<WorkerShape, 2>& shapes_;
    // By worker and slot: the values it may print, sorted.
    std::array<std::vector<std::vector<std::uint32_t>>, 2> allowed_;
    std::vector<Read> reads_;  // by element
    // By element: where its reads begin in reads_; the last, their end.
    std::array<std::size_t, kArraySize + 1> readsFrom_{};
    // The reads of elements first to end - 1.
    std::span<const Read> Reads(int first, int end) const;
    // By element and number of steps the multiply worker has taken: how many
    // of its doublings of the element are still to be written.
    std::array<std::vector<std::uint8_t>, kArraySize> doublingsFrom_;
    std::size_t DoublingsFrom(std::size_t element, std::uint32_t steps) const;
    // By number of steps the multiply worker has taken and element p: how
    // many of its doublings of the elements from p on are still to be
    // written, (kArraySize + 1) to a number of steps.
    std::vector<std::uint16_t> doublingsFromOn_;
    std::size_t DoublingsFromOn(std::size_t element, std::uint32_t steps) const;

    // A read of reads_ as the checks of the reads still to come walk them,
    // with the one way its values come about where there is one.
    struct Coming {
        std::uint32_t step = 0;
        std::uint16_t read = 0;  // in reads_
        std::uint8_t element = 0;
        bool one = false;  // its allowed values come about in one way only: `only`
        Lineage only;
    };
    // By worker, its reads in the order of their steps; and by number of
    // steps it has taken, where those still to come begin.
    std::array<std::vector<Coming>, 2> coming_;
    std::array<std::vector<std::uint16_t>, 2> comingFrom_;
    std::span<const Coming> ComingReads(std::size_t worker, std::uint32_t steps) const;
};

}  // namespace racelab::array_lesson
