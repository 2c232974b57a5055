#pragma once

// The workers' own source lines (arraydemo/workers.h and array_steps.h,
// embedded at build time) and the line that each step executes. The
// workers' steps come in the same order whatever the values: a worker's
// n-th step is always made by the same line of code. A test checks every
// line's kind of step against real runs.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "execution/execution.h"

namespace racelab {

struct Function {
    std::string name;
    std::vector<std::string> lines;  // from its signature to its closing brace
};

// A function of the workers' source by its name, or one with no lines.
const Function& SourceOf(std::string_view name);

struct CodeLocation {
    std::string_view body;           // the worker's body: "SortWork" or "MultiplyWork"
    std::size_t bodyLine = 0;        // the line of the body that calls the step's function
    std::string_view function;       // where the step is made: "PrintArray", ...
    std::size_t line = 0;            // its line there
    Event::Kind kind = Event::Read;  // the kind of step that line makes
};

// Where the worker's step number `step` (from 0, its own steps counted)
// is made; the sort takes 214 steps and the multiply worker 234.
CodeLocation Locate(Worker worker, std::size_t step);

// Where a worker that waits for a lock stands: at the guard that wants it,
// the nearest line at or above the step that names one of `guards` ("Guards::Sort",
// ...), in the step's function or else in the worker's body; `at` itself
// where none does.
CodeLocation WaitingAt(CodeLocation at, const std::vector<std::string_view>& guards);

// The number of steps each worker takes.
std::size_t StepsOf(Worker worker);

}  // namespace racelab
