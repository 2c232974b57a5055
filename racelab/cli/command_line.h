#pragma once

// How each command of racelab is read from the command line with CLI11: its
// name and usage, the options that fill in its fields, which of them cannot
// go together, and what runs it. Each command's file (explore_command.cpp,
// ...) makes its own, beside its Execute; main.cpp picks the command and
// says in a sentence what is wrong with a command line, from what it knows
// of the options, never from CLI11's wording.

#include <CLI/CLI.hpp>

#include "lessons/catalogue.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace racelab {

struct CommandLine {
    const char* name = "";
    std::string usage;  // after "racelab "
    // The argument that the command cannot do without, and what to say when
    // it is missing; none when empty.
    const char* required = "";
    std::string missing;
    // Pairs of options that cannot both be given.
    std::vector<std::pair<const char*, const char*>> excludes;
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
               const std::string& usage = {});

// A program of the suite: "galmee", "mutu", ...
bool IsProgram(const std::string& name);

// The checks of the options' values, each failing with a sentence: a
// number from min to max written in digits only, a program of the suite.
// The sentence of the last check that failed is kept for main.cpp.
CLI::Validator Number(const std::string& what, long min, long max);
CLI::Validator Program();
std::string& RefusedValue();

// The option that names a variant of the program's lesson, --variant or,
// as the array lesson calls it, --lock; with its help.
CLI::Option* AddVariantOption(CLI::App& app, std::string& variant);

// The program's lesson and the variant that a command names (its --lock,
// or the program's own), or the refusal of a name that is no variant of
// that lesson, said with the command's usage; 2 then.
struct Chosen {
    ProgramOf program;
    const Variant* variant = nullptr;
};
std::optional<Chosen> ChooseVariant(const std::string& program, const std::string& variant,
                                    const char* command, const std::string& usage, int& status);

// Each command's line; its fields live as long as the line.
CommandLine ExploreCommandLine();
CommandLine RunCommandLine();
CommandLine ExplainCommandLine();
CommandLine PlayCommandLine();
CommandLine LocksCommandLine();
CommandLine LessonsCommandLine();
CommandLine CheckCommandLine();

}  // namespace racelab
