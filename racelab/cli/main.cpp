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
#include "cli/command_line.h"
#include "cli/report.h"
#include "console.h"

namespace {

using racelab::UsageError;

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

// The command line's own message made a sentence: CLI11 says "--k: 1
// required INT missing" or "program: nosuch is not ...".
std::string Sentence(const CLI::ParseError& error, const racelab::CommandLine& command)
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
    if (kind == "RequiredError" && *command.missing != '\0')
        return command.missing;
    return message;
}

void PrintHelp(const std::string& text)
{
    runtime::cout << text.c_str();
    runtime::cout.Flush();
}

// The command named, or none.
const racelab::CommandLine* Find(const std::vector<racelab::CommandLine>& commands,
                                 const std::string& name)
{
    for (const racelab::CommandLine& command : commands)
        if (name == command.name)
            return &command;
    return nullptr;
}

std::unique_ptr<CLI::App> Parser(const racelab::CommandLine& command)
{
    auto app = std::make_unique<CLI::App>("", std::string("racelab ") + command.name);
    app->formatter(std::make_shared<Formatter>());
    command.setup(*app);
    return app;
}

// racelab help, or help COMMAND.
int Help(const std::vector<racelab::CommandLine>& commands, const std::vector<std::string>& args)
{
    if (args.size() == 1) {
        PrintHelp(kOverview);
        return 0;
    }
    const racelab::CommandLine* command = Find(commands, args[1]);
    if (command == nullptr || args.size() > 2)
        return UsageError(args[1] +
                          " is not a command; the commands are explore, run, "
                          "explain, play and locks");
    PrintHelp(Parser(*command)->help());
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    racelab::UseSystemLineEnds();
    const std::vector<racelab::CommandLine> commands = racelab::CommandLines();
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return UsageError("no command given");
    if (args[0] == "help" || args[0] == "--help" || args[0] == "-h")
        return Help(commands, args);
    const racelab::CommandLine* command = Find(commands, args[0]);
    if (command == nullptr)
        return UsageError(args[0] +
                          " is not a command; the commands are explore, run, explain, play and "
                          "locks");

    const auto app = Parser(*command);
    std::vector<std::string> rest(args.rbegin(), args.rend() - 1);  // CLI11 takes them reversed
    try {
        app->parse(rest);
    } catch (const CLI::CallForHelp&) {
        PrintHelp(app->help());
        return 0;
    } catch (const CLI::ParseError& error) {
        return UsageError(Sentence(error, *command), command->name, command->usage);
    }
    return command->run();
}
