#pragma once

// Where the values in the array of mutu and galmee come from. The workers
// only move values and double them, so every value is an initial value
// doubled some number of times (its lineage), and a run can follow each
// value from the element it started in: moving a value keeps its instance,
// a doubling makes a new one, the child of the instance it read.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "execution/execution.h"
#include "shared_array.h"

namespace racelab::array_lesson {

// Whether a value is an initial value doubled 0 to 100 times, modulo 2^32:
// the only values an element can ever hold, since the workers only move
// values and double them.
bool IsPossibleValue(std::uint32_t value);

// The value doubled n times, modulo 2^32.
constexpr std::uint32_t Doubled(std::uint32_t value, std::size_t n)
{
    return n >= 32 ? 0 : value << n;
}

// One way a value comes about: the initial value of element `origin`
// doubled `doublings` times, modulo 2^32.
struct Lineage {
    std::uint8_t origin = 0;
    std::uint8_t doublings = 0;
};

// Every way the value comes about, fewest doublings first for each origin;
// several for 0, which every initial value becomes after enough doublings,
// and none for a value that no element can hold.
std::span<const Lineage> LineagesOf(std::uint32_t value);

// A value as it travels through the array: the initial value it stems
// from and how often it was doubled.
struct Instance {
    std::uint8_t origin = 0;     // index of the initial value
    std::uint8_t doublings = 0;  // along its line of descent
    std::int16_t parent = -1;    // -1 for an initial value
};

// Follows the instances through a run, step by step. Which value a write
// carries follows from the shape of the workers' steps: a doubling writes
// twice the value it read last; a swap writes its second read, then its
// first.
class ValueTracker {
public:
    // As a run starts: element i holds instance i.
    void Start();
    // The instance that the worker's read of the element takes.
    std::int16_t Read(ThreadId worker, int cell);
    // The instance that the worker's write puts in the element, and the one
    // it overwrites.
    std::pair<std::int16_t, std::int16_t> Write(ThreadId worker, int cell);

    const std::vector<Instance>& Instances() const { return instances_; }
    // The instance each element holds now.
    const std::array<std::int16_t, kArraySize>& Cells() const { return cells_; }

private:
    std::vector<Instance> instances_;
    std::array<std::int16_t, kArraySize> cells_{};
    // For each worker, the instances of its last two reads, older first,
    // and its writes since.
    std::array<std::array<std::int16_t, 2>, 2> reads_{};
    std::array<int, 2> writesSinceRead_{};
};

// The instances of a traced run: for each step, the instance a read took or
// a write put (-1 for an insertion), the instance a write overwrote, and
// every instance the run made, the initial values first.
struct Provenance {
    std::vector<Instance> instances;
    std::vector<std::int16_t> instance;
    std::vector<std::int16_t> overwritten;
    // The instance each element holds at the end.
    std::array<std::int16_t, kArraySize> cells{};

    // Whether each instance is alive at the end: in an element, or the
    // ancestor of one that is.
    std::vector<bool> Alive() const;
    // Whether some element holds at the end a value that stems from the
    // initial value `origin`.
    bool OriginPresent(int origin) const;
};

Provenance TraceValues(const Outcome& traced);

}  // namespace racelab::array_lesson
