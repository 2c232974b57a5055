#pragma once

// A traced run cut into what the workers did, for the views to tell: the
// actions in each worker's steps (a printed line, a pass of the selection
// sort, a doubling), the stretches between two switches, and what each
// stretch did of its actions, in the pieces that a view tells as one.

#include <cstddef>
#include <string>
#include <vector>

#include "execution/execution.h"
#include "execution/traced.h"

namespace racelab {

// The pieces of work a worker does, found in its steps: a printed line, one
// pass of the selection sort (comparisons, then a swap), one doubling.
struct Action {
    enum Kind { PrintLine, SortPass, Doubling } kind;
    Worker worker;
    int number;                      // the pass's position, or the doubling's count from 0
    std::vector<std::size_t> steps;  // indices into the trace
};

// Every action of the run, in the order of their first steps.
std::vector<Action> FindActions(const Outcome& traced);

// Steps `first` to `last` (indices into the trace) of one worker, with the
// other worker's steps right before and right after, or the run's start or
// end.
struct Stretch {
    Worker worker = Worker::Sort;
    std::size_t first = 0;
    std::size_t last = 0;
};

std::vector<Stretch> FindStretches(const Outcome& traced);

// What a stretch did, as told in one piece: one or more whole passes, or
// whole doublings, one after another; or the steps in the stretch of one
// other action (a printed line, or an action the stretch holds only part
// of).
struct Piece {
    std::vector<const Action*> actions;
    bool whole = false;  // whole passes or doublings, told together
};

// The pieces of a stretch in order, from the run's actions (FindActions).
std::vector<Piece> PiecesOf(const std::vector<Action>& actions, const Stretch& stretch);

// One step in words: "reads [6] = 8", "writes 16 to [6]", "prints " 8""
// (its text quoted), "ends its line".
std::string StepDone(const Outcome& traced, const Event& event);

// A whole doubling in words: "doubles [6]: 8 -> 16".
std::string DoublingDone(const Outcome& traced, const Action& doubling);

// Whether an insertion is a line end, printed::kLineEnd.
bool IsLineEnd(const Outcome& traced, const Event& event);

// The text an insertion added to the output.
std::string InsertedText(const Outcome& traced, const Event& event);

}  // namespace racelab
