#pragma once

// A search for a schedule that prints a text, led by the sort: it follows
// the sort step by step and places the multiply worker's steps among them
// only as far as the elements the sort touches need. The multiply worker
// takes the same steps in every run (shapes.h), so what it did to an
// element by some moment follows from how many of its steps on that
// element came before; the search therefore keeps, for each element, the
// value the sort last wrote there and which of the doublings of it came
// after, and for the multiply worker only the fewest steps it must have
// taken (it may have taken more). States that differ only in that least
// number are one, and the one with fewer steps taken stands for both: it
// can take the others' steps and be where they are. This keeps the
// multiply worker's many places out of the states that the other search
// (text_search.h) keeps one by one.
//
// For workers that take no lock: with a lock the multiply worker could not
// always go on, which this placement of its steps leaves out.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "execution/traced.h"
#include "lessons/array/search/prospects.h"

namespace racelab::array_lesson {

struct SortLedResult {
    enum class Ended { Found, Exhausted, Limit };
    Ended ended = Ended::Limit;
    std::vector<Worker> choices;  // with Found: the worker of each step
    std::uint64_t states = 0;     // since the search began, as if it began afresh
    std::uint64_t newStates = 0;  // of those, searched by this call
    std::size_t memoryBytes = 0;
};

// Whether the workers' own code ever takes a lock.
bool TakesLocks(const Setup& setup);

// Depth first, the multiply worker as far behind as it can be first; the
// seed, when not 0, tries another order in some states.
SortLedResult SearchLedBySort(const Setup& setup, const std::string& text,
                              const Prospects& prospects, std::size_t limit, std::uint64_t seed);

// The same search, which goes on where it stopped at its limit: Run() with
// a higher limit comes to the end that a new search with that limit comes
// to, through the same states, and counts them as that search does
// (`states`) while searching only those it had not yet searched.
class SortLedSearch {
public:
    SortLedSearch(const Setup& setup, const std::string& text, const Prospects& prospects,
                  std::uint64_t seed);
    SortLedSearch(const SortLedSearch&) = delete;
    SortLedSearch& operator=(const SortLedSearch&) = delete;
    ~SortLedSearch();

    // From the start, or on from where the last call stopped at its limit,
    // which `limit` is no less than.
    SortLedResult Run(std::size_t limit);
    std::size_t MemoryBytes() const;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace racelab::array_lesson
