// racelab: shows what the race in galmee can do and what the lock in mutu
// prevents, on the workers' own code.
//
//   racelab explore [guarded|unguarded] [--preemptions K]
//   racelab run mutu|galmee [N] [--pipe|--file] [--program PATH] [--explain]
//   racelab explain [FILE]

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "console.h"

namespace {

constexpr const char* kUsage =
    "usage: racelab explore [guarded|unguarded] [--preemptions K]    (K from 0 to 3)\n"
    "       racelab run mutu|galmee [N] [--pipe|--file] [--program PATH] [--explain]\n"
    "       racelab explain [FILE]\n";

int UsageError(std::string_view problem, std::string_view what = {}, std::string_view after = {})
{
    runtime::DescriptorSink standardError(2);
    runtime::ConsoleStream err(standardError);
    std::string said(problem);
    said += what;
    said += after;
    err << "racelab: " << said.c_str() << runtime::endl << kUsage;
    err.Flush();
    return 2;
}

// A whole number from min to max, or nothing.
bool ParseNumber(std::string_view text, int min, int max, int& number)
{
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    number = std::atoi(std::string(text).c_str());
    return number >= min && number <= max;
}

}  // namespace

int main(int argc, char* argv[])
{
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.empty())
        return UsageError("no command");
    const std::string_view command = args[0];

    if (command == "explore") {
        racelab::ExploreCommand explore;
        for (std::size_t i = 1; i < args.size(); ++i) {
            if (args[i] == "guarded" || args[i] == "unguarded") {
                explore.guarded = args[i] == "guarded";
            } else if (args[i] == "--preemptions" && i + 1 < args.size()) {
                int k = 0;
                if (!ParseNumber(args[++i], 0, 3, k))
                    return UsageError("--preemptions takes a number from 0 to 3");
                explore.maxPreemptions = k;
            } else {
                return UsageError("explore does not take ", args[i]);
            }
        }
        return racelab::Execute(explore);
    }

    if (command == "run") {
        racelab::RunCommand run;
        for (std::size_t i = 1; i < args.size(); ++i) {
            if ((args[i] == "mutu" || args[i] == "galmee") && run.program.empty()) {
                run.program = args[i];
            } else if (args[i] == "--pipe") {
                run.capture = racelab::Capture::Pipe;
            } else if (args[i] == "--file") {
                run.capture = racelab::Capture::File;
            } else if (args[i] == "--program" && i + 1 < args.size()) {
                run.programPath = args[++i];
            } else if (args[i] == "--explain") {
                run.explainFirst = true;
            } else if (!ParseNumber(args[i], 1, 1000000, run.runs)) {
                return UsageError("run does not take ", args[i],
                                  " (N is a number from 1 to 1000000)");
            }
        }
        if (run.program.empty())
            return UsageError("run needs mutu or galmee");
        return racelab::Execute(run);
    }

    if (command == "explain") {
        if (args.size() > 2)
            return UsageError("explain takes at most one file");
        racelab::ExplainCommand explain;
        if (args.size() == 2)
            explain.file = args[1];
        return racelab::Execute(explain);
    }

    return UsageError("unknown command ", command);
}
