#pragma once

// The commands of racelab, each filled in from the command line (main.cpp).
// Each prints its report on standard output and gives the exit status: 0;
// 1 when what it checks does not hold or no schedule prints the text; 2
// when what it was given cannot be used, said in one sentence on standard
// error.

#include <optional>
#include <string>

#include "launch/launch.h"

namespace racelab {

// A program of the suite: whose threads, in which variant of its lesson.
struct ExploreCommand {
    std::string program = "galmee";
    std::string variant;                // a variant's name; empty: the program's own
    std::optional<int> maxPreemptions;  // none: the variant's own bound, or every schedule
    std::string svgDirectory;           // when given: a picture of each simplest schedule
};

struct RunCommand {
    std::string program;      // the program to run, and whose rules to judge by
    std::string programPath;  // empty: the one built beside racelab
    int runs = 1000;
    int jobs = 1;  // runs at a time
    Capture capture = Capture::Terminal;
    int show = 0;      // 1 and up: print that output of the histogram
    int explain = 0;   // 1 and up: explain that output of the histogram
    std::string keep;  // when given: each distinct output saved in this folder
};

struct ExplainCommand {
    std::string program;   // empty: the one whose output the text holds
    std::string variant;   // a variant's name; empty: the program's own
    std::string file;      // empty or "-": standard input
    std::string schedule;  // when given: tell this saved schedule instead
    std::string svg;       // when given: the picture of the schedule told
};

struct PlayCommand {
    std::string program = "galmee";
    std::string variant;  // a variant's name; empty: the program's own
    std::string keys;     // the scripted mode: these keys, then the screen
    std::string keyFile;  // or the keys in this file
    std::size_t width = 80;
    std::size_t height = 24;
    std::string save = "racelab-schedule.txt";
    std::string challenge;  // the kind's picture name; empty: the first that can be won
    std::string name;       // the learner's, for receipts; empty: the one kept
    std::string receipts = "racelab-receipts.txt";
};

struct LocksCommand {
    std::string program = "galmee";  // whose lesson's variants
};

struct LessonsCommand {};

struct CheckCommand {
    std::string file;  // the receipts; empty or "-": standard input
    std::string csv;   // when given: the table written here too
};

int Execute(const ExploreCommand& command);
int Execute(const RunCommand& command);
int Execute(const ExplainCommand& command);
int Execute(const PlayCommand& command);
int Execute(const LocksCommand& command);
int Execute(const LessonsCommand& command);
int Execute(const CheckCommand& command);

}  // namespace racelab
