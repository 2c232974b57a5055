#pragma once

// A schedule saved to a file, so that a learner's schedule from `play` can
// be given back to `explain --schedule`: the program, the variant, who
// starts, and the switches. With two threads each switch is a preemption to
// the other:
//
//   # racelab schedule
//   program PROGRAM
//   variant NAME
//   first THREAD
//   preemptions 40 212
//
// (a lesson may name the variant line otherwise, as the array's "lock").
//
// With more, each switch names the thread that runs after it:
//
//   switches 40 consumer-2 212 producer

#include <string>
#include <string_view>

#include "lessons/catalogue.h"

namespace racelab {

struct SavedSchedule {
    std::string program = "galmee";
    std::string variant;  // the variant's name; empty: the program's own
    Schedule schedule;
};

// The file's text; the program must be one of the suite's.
std::string FormatSchedule(const SavedSchedule& saved);

// The schedule in the text, or, in `problem`, why there is none: one
// sentence that names the line.
SavedSchedule ParseSchedule(std::string_view text, std::string& problem);

}  // namespace racelab
