#pragma once

// The three commands of racelab. Each prints its report on standard output
// and gives the exit status: 0, or 1 when what it checks does not hold.

#include <cstdint>
#include <optional>
#include <string>

#include "launch/launch.h"

namespace racelab {

struct ExploreCommand {
    bool guarded = false;
    std::optional<int> maxPreemptions;  // none: 2 without the lock, 3 with it
};

struct RunCommand {
    std::string program;      // "mutu" or "galmee": the rules to judge by
    std::string programPath;  // empty: the one built beside racelab
    int runs = 1000;
    Capture capture = Capture::Terminal;
    bool explainFirst = false;
};

struct ExplainCommand {
    std::string file;  // empty: standard input
};

int Execute(const ExploreCommand& command);
int Execute(const RunCommand& command);
int Execute(const ExplainCommand& command);

}  // namespace racelab
