// racelab: shows what the race in galmee can do and what the lock in mutu
// prevents, on the workers' own code. The command line is read with CLI11;
// its messages are turned into sentences that name the problem.

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "causes/words.h"
#include "cli/commands.h"
#include "cli/report.h"
#include "console.h"
#include "execution/placements.h"

namespace {

using racelab::Refuse;
using racelab::StandardError;

constexpr const char* kOverview =
    "racelab shows what the race in galmee can do, and what the lock in mutu prevents,\n"
    "on the two workers' own code.\n"
    "\n"
    "usage: racelab explore [galmee|mutu] [--lock NAME] [--preemptions K] [--svg DIR]\n"
    "       racelab run mutu|galmee [N] [--jobs J] [--pipe|--file] [--program PATH]\n"
    "                                   [--show I] [--explain I] [--keep DIR]\n"
    "       racelab explain [galmee|mutu] [FILE] [--lock NAME] [--schedule FILE]\n"
    "                                            [--svg OUT.svg]\n"
    "       racelab play [galmee|mutu] [--lock NAME] [--keys KEYS|--key-file FILE]\n"
    "                                  [--size WxH] [--save FILE]\n"
    "       racelab locks\n"
    "       racelab help [COMMAND]\n"
    "\n"
    "  explore   every schedule of the workers with at most K preemptions: what they\n"
    "            print and what goes wrong, the simplest schedule of each kind told\n"
    "  run       runs the real program N times and judges what it printed\n"
    "  explain   finds and tells the schedule behind one output\n"
    "  play      you are the scheduler: step the workers' own code, win the challenges\n"
    "  locks     how much lock is enough: every placement of the lock, explored\n"
    "\n"
    "With --svg, explore and explain also draw the schedules they tell, as SVG pictures.\n"
    "\n"
    "racelab help COMMAND tells more of each.\n";

// CLI11's help, with the descriptions wrapped to 80 columns.
class Formatter : public CLI::Formatter {
public:
    static constexpr std::size_t kColumn = 24;
    Formatter() { column_width(kColumn); }

    std::string make_description(const CLI::App* app) const override
    {
        return racelab::Joined(racelab::Wrapped(app->get_description(), 79), "\n") + "\n\n";
    }
    std::string make_option_desc(const CLI::Option* option) const override
    {
        return racelab::Joined(racelab::Wrapped(option->get_description(), 79 - kColumn), "\n");
    }
};

bool IsProgram(const std::string& name)
{
    return name == "galmee" || name == "mutu";
}

// A number from min to max, written in digits only.
CLI::Validator Number(const std::string& what, long min, long max)
{
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            const bool digits = !text.empty() && text.size() <= 9 &&
                std::all_of(text.begin(), text.end(),
                            [](unsigned char c) { return std::isdigit(c) != 0; });
            if (digits && std::stol(text) >= min && std::stol(text) <= max)
                return {};
            return what + " is a number from " + racelab::Grouped(static_cast<std::uint64_t>(min)) +
                " to " + racelab::Grouped(static_cast<std::uint64_t>(max)) + ", and " + text +
                " is not";
        },
        "", "");
}

CLI::Validator Lock()
{
    return CLI::Validator(
        [](std::string& name) -> std::string {
            if (racelab::FindPlacement(name) != nullptr)
                return {};
            return name + " is not a placement of the lock; the placements are " +
                std::string(racelab::PlacementNames());
        },
        "", "");
}

CLI::Validator Program()
{
    return CLI::Validator(
        [](std::string& name) -> std::string {
            if (IsProgram(name))
                return {};
            return name + " is not a program of the suite; give mutu or galmee" +
                (name == "Galmee" || name == "Mutu" || name == "GALMEE" || name == "MUTU"
                     ? " (in small letters)"
                     : "");
        },
        "", "");
}

// One command: its parser, filled in by a setup function, and what runs it.
struct Command {
    const char* name;
    const char* usage;
    std::function<void(CLI::App&)> setup;
    std::function<int()> run;
};

// The command line's own message made a sentence: CLI11 says "--k: 1
// required INT missing" or "program: nosuch is not ...".
std::string Sentence(const CLI::ParseError& error, const Command& command)
{
    std::string message = error.what();
    const std::string kind = error.get_name();
    const std::string option = message.substr(0, message.find(':'));
    if (kind == "ArgumentMismatch")
        return option + " needs a value";
    if (kind == "ConversionError" || kind == "ValidationError") {
        const std::size_t colon = message.find(": ");
        return colon == std::string::npos ? message : message.substr(colon + 2);
    }
    if (kind == "ExcludesError") {
        // "--pipe excludes --file"
        const std::size_t excludes = message.find(" excludes ");
        if (excludes != std::string::npos)
            return message.substr(0, excludes) + " and " + message.substr(excludes + 10) +
                " cannot both be given; give one";
    }
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
        const std::size_t colon = message.find(": ");
        std::string extra = colon == std::string::npos ? message : message.substr(colon + 2);
        if (!extra.empty() && extra.front() == '[' && extra.back() == ']')
            extra = extra.substr(1, extra.size() - 2);
        return std::string(command.name) + " does not take " + extra;
    }
    if (kind == "RequiredError" && std::string(command.name) == "run")
        return "run needs the program to run: mutu or galmee";
    return message;
}

int UsageError(const std::string& sentence, const Command* command)
{
    Refuse(sentence);
    runtime::ConsoleStream& err = StandardError();
    if (command != nullptr)
        err << "usage: racelab " << command->usage << runtime::endl
            << "racelab help " << command->name << " tells more." << runtime::endl;
    else
        err << "usage: racelab explore|run|explain|play|locks|help ...; racelab --help tells "
               "more."
            << runtime::endl;
    return 2;
}

void PrintHelp(const std::string& text)
{
    runtime::cout << text.c_str();
    runtime::cout.Flush();
}

}  // namespace

int main(int argc, char* argv[])
{
    racelab::UseSystemLineEnds();
    racelab::ExploreCommand explore;
    racelab::RunCommand run;
    racelab::ExplainCommand explain;
    racelab::PlayCommand play;
    std::string size;
    std::string explainFirst;
    std::string explainSecond;
    bool pipe = false;
    bool file = false;

    std::function<const Command*(const std::string&)> find;
    const std::vector<Command> commands{
        {"explore", "explore [galmee|mutu] [--lock NAME] [--preemptions K] [--svg DIR]",
         [&](CLI::App& app) {
             app.description(
                 "Visits every schedule of the two workers of galmee (the default) or mutu with at "
                 "most K preemptions, both start orders, and prints the schedules, the distinct "
                 "outputs and the kinds of damage, each decided from what happened in the run; "
                 "then tells the simplest schedule of each kind step by step, with its causes.");
             app.add_option("program", explore.program,
                            "galmee, without the lock; or mutu, with it")
                 ->check(Program());
             app.add_option("--lock", explore.lock,
                            "another placement of the lock (racelab help locks): none, whole, "
                            "late, announce, two-locks, doubling, swap, doubling+swap, "
                            "pass+doubling")
                 ->check(Lock())
                 ->type_name("NAME");
             app.add_option("--preemptions", explore.maxPreemptions,
                            "K, 0 to 3: 2 when not given, and 3 for mutu's lock (3 reaches "
                            "every schedule of mutu)")
                 ->check(Number("K", 0, 3))
                 ->type_name("K");
             app.add_option("--svg", explore.svgDirectory,
                            "draws the simplest schedule of each kind of damage into DIR, a "
                            "picture each (DIR/lost-value.svg, ...); DIR is made when missing")
                 ->type_name("DIR");
         },
         [&] { return racelab::Execute(explore); }},
        {"run",
         "run mutu|galmee [N] [--jobs J] [--pipe|--file] [--program PATH] [--show I] "
         "[--explain I] [--keep DIR]",
         [&](CLI::App& app) {
             app.description(
                 "Runs the real program N times (1000 when not given), one at a time, with its "
                 "standard output a pseudo-terminal (on Windows a console), and prints the ten "
                 "most frequent outputs with their verdicts, the most frequent ones marked, and a "
                 "table of what the runs showed beside the fewest preemptions with which a "
                 "schedule shows it. For mutu an output that the lock forbids is FORBIDDEN, and "
                 "the exit status is 1.");
             app.add_option("program", run.program,
                            "mutu or galmee: which to run, and by whose "
                            "rules to judge it")
                 ->required()
                 ->check(Program());
             app.add_option("N", run.runs, "the number of runs, 1 to 1,000,000")
                 ->check(Number("N", 1, 1000000))
                 ->type_name("");
             app.add_option("--jobs", run.jobs, "J runs at a time, 1 to 64 (1 when not given)")
                 ->check(Number("J", 1, 64))
                 ->type_name("J");
             auto* pipeFlag = app.add_flag("--pipe", pipe, "standard output a pipe");
             auto* fileFlag = app.add_flag("--file", file, "standard output a file");
             pipeFlag->excludes(fileFlag);
             app.add_option("--program", run.programPath,
                            "run the program at PATH instead of the one beside racelab, judged "
                            "by the rules of the program named")
                 ->type_name("PATH");
             app.add_option("--show", run.show, "print output #I of the histogram, marked")
                 ->check(Number("I", 1, 1000000))
                 ->type_name("I");
             app.add_option("--explain", run.explain, "find and tell the schedule behind output #I")
                 ->check(Number("I", 1, 1000000))
                 ->type_name("I");
             app.add_option("--keep", run.keep,
                            "save each distinct output into DIR, #I as I.txt, for explain")
                 ->type_name("DIR");
         },
         [&] {
             run.capture = pipe ? racelab::Capture::Pipe
                 : file         ? racelab::Capture::File
                                : racelab::Capture::Terminal;
             return racelab::Execute(run);
         }},
        {"explain", "explain [galmee|mutu] [FILE] [--lock NAME] [--schedule FILE] [--svg OUT.svg]",
         [&](CLI::App& app) {
             app.description(
                 "Reads one output of galmee (the default) or mutu from FILE, or from standard "
                 "input, as saved (UTF-8 or UTF-16) or as copied from a console with its "
                 "prompts and broken lines, finds a schedule of that "
                 "program's workers that prints it with the fewest preemptions, replays it and "
                 "tells it step by step, with the causes of its damage. Exit status 0 when found; "
                 "1 when no schedule prints it, or none was found within the search's bound.");
             app.add_option("program", explainFirst, "galmee or mutu: whose workers to search")
                 ->type_name("");
             app.add_option("FILE", explainSecond, "the output; standard input when not given")
                 ->type_name("");
             app.add_option("--lock", explain.lock,
                            "search the workers with another placement of the lock (racelab help "
                            "locks)")
                 ->check(Lock())
                 ->type_name("NAME");
             app.add_option("--schedule", explain.schedule,
                            "tell the schedule saved in FILE (by play's w) instead of searching")
                 ->type_name("FILE");
             app.add_option("--svg", explain.svg,
                            "draws the schedule found into OUT.svg, a picture: the two workers "
                            "over time, the elements they read and write, the causes of the "
                            "damage and the output")
                 ->type_name("OUT.svg");
         },
         [&]() -> int {
             if (!explain.schedule.empty() && !explainFirst.empty())
                 return UsageError("--schedule tells a saved schedule, so explain takes no output "
                                   "with it",
                                   find(std::string("explain")));
             if (IsProgram(explainFirst)) {
                 explain.program = explainFirst;
                 explain.file = explainSecond;
             } else if (!explainSecond.empty()) {
                 return UsageError(explainFirst +
                                       " is not a program of the suite; give mutu or "
                                       "galmee, then the file",
                                   nullptr);
             } else {
                 explain.file = explainFirst;
             }
             return racelab::Execute(explain);
         }},
        {"play",
         "play [galmee|mutu] [--lock NAME] [--keys KEYS|--key-file FILE] [--size WxH] "
         "[--save FILE]",
         [&](CLI::App& app) {
             app.description(
                 "You are the scheduler: the two workers' own code, each with the line of its "
                 "next step marked, the array with the values each worker holds, the output so "
                 "far; keys step either worker, undo and restart, and challenges ask for each "
                 "kind of damage. With --keys, or --key-file, it plays those keys and prints the "
                 "last screen, without a terminal.");
             app.add_option("program", play.program, "galmee (the default) or mutu")
                 ->check(Program());
             app.add_option("--lock", play.lock,
                            "another placement of the lock (racelab help locks)")
                 ->check(Lock())
                 ->type_name("NAME");
             auto* keys =
                 app.add_option("--keys", play.keys, "the keys to play, then print the screen");
             auto* keyFile = app.add_option("--key-file", play.keyFile, "the keys, from a file");
             keys->excludes(keyFile);
             app.add_option("--size", size, "the printed screen's width and height, WxH (80x24)");
             app.add_option("--save", play.save,
                            "where w saves the schedule (racelab-schedule.txt)");
         },
         [&]() -> int {
             if (!size.empty()) {
                 const std::size_t x = size.find('x');
                 const auto number = [](const std::string& text, std::size_t& into) {
                     if (text.empty() || text.size() > 4 ||
                         text.find_first_not_of("0123456789") != std::string::npos)
                         return false;
                     into = std::stoul(text);
                     return into >= 20 && into <= 1000;
                 };
                 if (x == std::string::npos || !number(size.substr(0, x), play.width) ||
                     !number(size.substr(x + 1), play.height))
                     return UsageError("--size is the screen's width and height, such as 80x24, "
                                       "each from 20 to 1000, and " +
                                           size + " is not",
                                       find(std::string("play")));
             }
             return racelab::Execute(play);
         }},
        {"locks", "locks",
         [&](CLI::App& app) {
             app.description(
                 "Explores each placement of the lock in the workers' own code: none (galmee), "
                 "whole (mutu), late (the sort takes it after its first line), announce (the "
                 "multiply worker announces itself under it), two-locks (each worker its own), "
                 "doubling, swap, doubling+swap (each doubling and each swap locked) and "
                 "pass+doubling; prints a row for each, the fewest preemptions that show each "
                 "kind of damage, and what each placement teaches. explore, explain and play take "
                 "a placement with --lock NAME.");
         },
         [&] { return racelab::Execute(racelab::LocksCommand{}); }},
    };
    find = [&](const std::string& name) -> const Command* {
        for (const Command& command : commands)
            if (name == command.name)
                return &command;
        return nullptr;
    };
    const auto parser = [&](const Command& command) {
        auto app = std::make_unique<CLI::App>("", std::string("racelab ") + command.name);
        app->formatter(std::make_shared<Formatter>());
        command.setup(*app);
        return app;
    };

    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return UsageError("no command given", nullptr);
    if (args[0] == "help" || args[0] == "--help" || args[0] == "-h") {
        if (args.size() == 1) {
            PrintHelp(kOverview);
            return 0;
        }
        const Command* command = find(args[1]);
        if (command == nullptr || args.size() > 2)
            return UsageError(args[1] +
                                  " is not a command; the commands are explore, run, "
                                  "explain, play and locks",
                              nullptr);
        PrintHelp(parser(*command)->help());
        return 0;
    }
    const Command* command = find(args[0]);
    if (command == nullptr)
        return UsageError(args[0] +
                              " is not a command; the commands are explore, run, explain, play and "
                              "locks",
                          nullptr);

    const auto app = parser(*command);
    std::vector<std::string> rest(args.rbegin(), args.rend() - 1);  // CLI11 takes them reversed
    try {
        app->parse(rest);
    } catch (const CLI::CallForHelp&) {
        PrintHelp(app->help());
        return 0;
    } catch (const CLI::ParseError& error) {
        return UsageError(Sentence(error, *command), command);
    }
    return command->run();
}
