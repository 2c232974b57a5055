#pragma once

// A traced run cut into what its threads did, for the views to tell: the
// stretches between two switches, and what each stretch did of the
// threads' actions (which a lesson finds in the steps), in the pieces that
// a view tells as one.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "execution/execution.h"

namespace racelab {

// A piece of work that a thread does, as a lesson finds it in a run's
// steps: a printed line, a pass over the cells, a transfer.
struct Action {
    int kind = 0;  // the lesson's number for it
    ThreadId thread = 0;
    int number = 0;                  // its count among the thread's actions of its kind, from 0
    std::vector<std::size_t> steps;  // indices into the trace
};

// Steps `first` to `last` (indices into the trace) of one thread, with
// another thread's steps right before and right after, or the run's start
// or end.
struct Stretch {
    ThreadId thread = 0;
    std::size_t first = 0;
    std::size_t last = 0;
};

std::vector<Stretch> FindStretches(const Outcome& traced);

// What a stretch did, as told in one piece: one or more whole actions of a
// kind that is told together, one after another; or the steps in the
// stretch of one other action (a printed line, or an action the stretch
// holds only part of).
struct Piece {
    std::vector<const Action*> actions;
    bool whole = false;  // whole actions, told together
};

// The pieces of a stretch in order, from the run's actions;
// tellsTogether(kind) says whether whole actions of a kind are told as one.
std::vector<Piece> PiecesOf(const std::vector<Action>& actions, const Stretch& stretch,
                            const std::function<bool(int)>& tellsTogether);

// Whether an insertion ends a line: its text is the console's CR LF.
bool IsLineEnd(const Outcome& traced, const Event& event);

// The text an insertion added to the output.
std::string InsertedText(const Outcome& traced, const Event& event);

}  // namespace racelab
