#pragma once

// Finds a schedule of the two workers that prints a given text, whatever
// the number of preemptions it needs, and the fewest preemptions that do.
//
// The search is guided by the text: every insertion must continue it, so a
// printed value must be what the worker read, and a state whose array can
// no longer give the values still to be printed is dropped (prospects.h).
// First it moves both workers through their positions (positions.h) and
// keeps each state it reaches (where each worker stands, the locks they
// hold, the array, how much of the text is printed, who ran last) once, in
// the order of the preemptions spent, so the first schedule found has the
// fewest. If that exceeds its bound, no schedule with fewer preemptions
// than it had reached prints the text, and it looks depth first for any
// schedule, with restarts in other orders, in two ways: over both workers'
// steps, of steps that do not touch the same element or the output trying
// only one order; and, where the workers take no lock, led by the sort
// (sort_led.h). Where the text's values allow few ways to split it between
// the workers, each way is searched with its values known, the ways taking
// turns, so that one hard to rule out does not hold up one easy to find. A
// schedule found so is given the fewest preemptions that its order of
// dependent steps allows. Every schedule it gives was replayed and printed
// the text.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "execution/execution.h"
#include "search/schedule_search.h"

namespace racelab::array_lesson {

struct TextSearchLimits {
    // The most states kept in the order of preemptions (each takes about
    // 40 bytes with its share of the tables).
    std::size_t fewestStates = 600'000;
    // The most states of each depth-first search, over all its restarts,
    // and of its first restart; later ones may keep more.
    std::size_t anyStates = 2'000'000;
    std::size_t restartStates = 250'000;
    // The most states that deciding every way to print a text may take,
    // over all the ways, where each must be decided.
    std::size_t waysStates = 300'000;
};

TextSearchResult FindSchedule(const Setup& setup, const std::string& text,
                              const TextSearchLimits& limits = {});

// The schedule with the fewest preemptions among those that keep every
// pair of dependent steps of `schedule` in its order (two steps on one
// element, one of them a write; two insertions; a lock taken or left): each
// worker takes the same steps, every read reads what it read, and the text
// is the same. Nothing where no such schedule has fewer preemptions, or
// `schedule` does not print `text`. A schedule that the depth-first search
// finds is compacted so.
std::optional<Schedule> Compacted(const Setup& setup, const Schedule& schedule,
                                  const std::string& text);

// What each worker inserted (the sort's text, then multiply's), in CR LF,
// in every schedule that prints the text: which of its pieces each worker
// printed, in all the ways there are. Empty when no schedule prints it;
// nothing when the search could not decide every way within its limits.
std::optional<std::set<std::array<std::string, 2>>>
WorkersTexts(const Setup& setup, const std::string& text, const TextSearchLimits& limits = {});

}  // namespace racelab::array_lesson
