#pragma once

// What each worker's steps are, whatever the schedule and the values: the
// same steps at the same counts in every run (arraydemo/step_layout.h), so
// one run of the workers' own code shows them. Only what the values decide
// is left open: the value each read returns, the number that a value's
// insertion prints, and which elements the sort's passes compare and swap.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "execution/traced.h"

namespace racelab::array_lesson {

struct WorkerShape {
    // An insertion: a fixed text, or the value that the worker's read just
    // before it returned, printed in decimal (then `slot` numbers it among
    // the worker's printed values, from 0).
    struct Insertion {
        std::uint32_t step = 0;
        std::string text;  // CR LF for a line end, as the console writes it
        int slot = -1;
    };
    // The read whose value a slot prints.
    struct PrintRead {
        std::uint32_t step = 0;
        int element = 0;
    };
    // A write that doubles the element, the worker's read just before it.
    struct Doubling {
        std::uint32_t step = 0;
        int element = 0;
    };

    std::vector<Insertion> insertions;
    std::vector<PrintRead> printReads;  // by slot
    std::vector<Doubling> doublings;
    // By step: the slot whose value the read there prints, or -1.
    std::vector<int> slotReadAt;
    // The worker's first insertion after its last write: from there on,
    // what it does changes no element.
    std::size_t firstInsertionAfterWrites = 0;
    std::uint32_t steps = 0;
};

// The shapes of the sort and of the multiply worker, by worker.
const std::array<WorkerShape, 2>& WorkerShapes();

}  // namespace racelab::array_lesson
