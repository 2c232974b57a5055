#pragma once

// How each command of racelab is read from the command line with CLI11: its
// name and usage, the options that fill in its fields, and what runs it.
// Each command's file (explore_command.cpp, ...) makes its own, beside its
// Execute; main.cpp only picks the command and turns CLI11's messages into
// sentences.

#include <CLI/CLI.hpp>

#include "lessons/catalogue.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace racelab {

struct CommandLine {
    const char* name = "";
    const char* usage = "";  // after "racelab "
    // What to say when a required argument is missing; CLI11's own message
    // when empty.
    const char* missing = "";
    // Adds the command's description and options to its parser.
    std::function<void(CLI::App&)> setup;
    // Runs the command once its options are read; its exit status.
    std::function<int()> run;
};

// The commands, in the order the overview gives them.
std::vector<CommandLine> CommandLines();

// Says the sentence as a refusal (report.h), then the usage of the command
// named, or the overall usage when none is; gives 2.
int UsageError(const std::string& sentence, const char* name = nullptr,
               const char* usage = nullptr);

// A program of the suite: "galmee", "mutu", ...
bool IsProgram(const std::string& name);

// The checks of the options' values, each failing with a sentence: a
// number from min to max written in digits only, a program of the suite.
CLI::Validator Number(const std::string& what, long min, long max);
CLI::Validator Program();

// The program's lesson and the variant that a command names (its --lock,
// or the program's own), or the refusal of a name that is no variant of
// that lesson, said with the command's usage; 2 then.
struct Chosen {
    ProgramOf program;
    const Variant* variant = nullptr;
};
std::optional<Chosen> ChooseVariant(const std::string& program, const std::string& variant,
                                    const char* command, const char* usage, int& status);

// Each command's line; its fields live as long as the line.
CommandLine ExploreCommandLine();
CommandLine RunCommandLine();
CommandLine ExplainCommandLine();
CommandLine PlayCommandLine();
CommandLine LocksCommandLine();

}  // namespace racelab
