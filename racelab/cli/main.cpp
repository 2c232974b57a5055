// racelab: shows what goes wrong when threads share data, and what locks
// and conditions prevent, on the suite's programs' own code. The command
// line is read with CLI11; what is wrong with one is said in a sentence
// from what racelab knows of each command's options.

#include <CLI/CLI.hpp>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "causes/words.h"
#include "cli/command_line.h"
#include "cli/report.h"
#include "console.h"
#include "lessons/catalogue.h"

namespace {

using racelab::UsageError;

// The top-level help. The PROGRAM paragraph is wrapped to 79 columns at run time because it holds
// the catalogue's program names.
std::string Overview()
{
    return "racelab shows what goes wrong when threads share data, and what locks and\n"
           "conditions prevent, on the suite's programs' own code.\n"
           "\n"
           "usage: racelab explore [PROGRAM] [--variant NAME] [--preemptions K] [--svg DIR]\n"
           "       racelab run PROGRAM [N] [--jobs J] [--pipe|--file] [--program PATH]\n"
           "                           [--show I] [--explain I] [--keep DIR]\n"
           "       racelab explain [PROGRAM] [FILE] [--variant NAME] [--schedule FILE]\n"
           "                                        [--svg OUT.svg]\n"
           "       racelab play [PROGRAM] [--variant NAME] [--keys KEYS|--key-file FILE]\n"
           "                              [--size WxH] [--save FILE]\n"
           "       racelab locks [PROGRAM]\n"
           "       racelab lessons\n"
           "       racelab check [FILE] [--csv OUT.csv]\n"
           "       racelab help [COMMAND]\n"
           "\n"
           "  explore   every schedule of the threads (with at most K preemptions where they\n"
           "            are many): what they print and what goes wrong, the simplest\n"
           "            schedule of each kind told\n"
           "  run       runs the real program N times and judges what it printed\n"
           "  explain   finds and tells the schedule behind one output\n"
           "  play      you are the scheduler: step the threads' own code, win the challenges\n"
           "  locks     how much lock is enough: every variant of a lesson, explored\n"
           "  lessons   the lessons, their programs and threads, and what each teaches\n"
           "  check     a teacher's check of the receipts of challenges won in play\n"
           "\n" +
        racelab::Joined(
               racelab::Wrapped("PROGRAM is a program of the suite: " + racelab::ProgramNames() +
                                    "; galmee where it may be left out. --variant "
                                    "(--lock for the array) names another variant of "
                                    "its lesson.",
                                79),
               "\n") +
        "\n\nWith --svg, explore and explain also draw the schedules they tell, as SVG "
        "pictures.\n\nracelab help COMMAND tells more of each.\n";
}

// CLI11's help, with the descriptions wrapped to 80 columns.
class Formatter : public CLI::Formatter {
public:
    // The option-name column is 24 wide, so option descriptions are wrapped to 79 - 24 = 55
    // columns and end within column 79.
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

// The options of the command that take a value, by each of their names.
std::vector<std::string> TakingValues(const CLI::App& app)
{
    std::vector<std::string> names;
    for (const CLI::Option* option : app.get_options()) {
        // Options expecting no value (flags) and positionals are skipped. Only long names are
        // collected, each with "--" in front.
        if (option->get_items_expected_min() == 0 || option->get_positional())
            continue;
        for (const std::string& name : option->get_lnames())
            names.push_back("--" + name);
    }
    return names;
}

// What is wrong with the command's words before CLI11 reads them: an
// option that needs a value and has none.
std::string MissingValue(const CLI::App& app, const std::vector<std::string>& words)
{
    const std::vector<std::string> taking = TakingValues(app);
    const auto takes = [&taking](const std::string& word) {
        return std::find(taking.begin(), taking.end(), word) != taking.end();
    };
    // An option that takes a value fails when it is last, or when the next word is an option-like
    // "--x"; a bare "--" counts as a value. Otherwise the value is skipped, so it is never taken
    // as an option. Example: ["--svg", "--preemptions", "2"] gives "--svg needs a value".
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (!takes(words[i]))
            continue;
        const bool last = i + 1 == words.size();
        if (last || (words[i + 1].starts_with("--") && words[i + 1].size() > 2))
            return words[i] + " needs a value";
        ++i;
    }
    return {};
}

// What is wrong with the command once CLI11 has read it: words it does not
// take, options that cannot go together, the argument it needs.
std::string Unfit(const CLI::App& app, const racelab::CommandLine& command)
{
    // allow_extras leaves unknown words in remaining() instead of letting CLI11 fail, so they are
    // reported here by the command's name.
    const std::vector<std::string> extras = app.remaining();
    if (!extras.empty())
        return std::string(command.name) + " does not take " + racelab::Joined(extras, " ");
    for (const auto& [one, other] : command.excludes)
        if (app.count(one) > 0 && app.count(other) > 0)
            return std::string(one) + " and " + other + " cannot both be given; give one";
    // An empty required name means the command needs no argument; otherwise its absence gives the
    // command's own missing sentence.
    if (*command.required != '\0' && app.count(command.required) == 0)
        return command.missing;
    return {};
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

// command.setup binds the command's options into this parser. The same construction serves both
// parsing and help, so help shows the same options.
std::unique_ptr<CLI::App> Parser(const racelab::CommandLine& command)
{
    auto app = std::make_unique<CLI::App>("", std::string("racelab ") + command.name);
    app->formatter(std::make_shared<Formatter>());
    app->allow_extras();
    command.setup(*app);
    return app;
}

// "explore, run, ... and lessons".
std::string CommandNames(const std::vector<racelab::CommandLine>& commands)
{
    // Three names give "explore, run and lessons"; one name gives just that name.
    std::string names;
    for (std::size_t i = 0; i < commands.size(); ++i)
        names += std::string(i == 0                         ? ""
                                 : i + 1 == commands.size() ? " and "
                                                            : ", ") +
            commands[i].name;
    return names;
}

// racelab help, or help COMMAND.
int Help(const std::vector<racelab::CommandLine>& commands, const std::vector<std::string>& args)
{
    // "help" alone prints the overview. "help NAME" prints that command's CLI11 help. An unknown
    // name or any further word is a usage error.
    if (args.size() == 1) {
        PrintHelp(Overview());
        return 0;
    }
    const racelab::CommandLine* command = Find(commands, args[1]);
    if (command == nullptr || args.size() > 2)
        return UsageError(args[1] + " is not a command; the commands are " +
                          CommandNames(commands));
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
    // Help is handled before the command lookup, so "racelab --help" needs no command.
    if (args[0] == "help" || args[0] == "--help" || args[0] == "-h")
        return Help(commands, args);
    const racelab::CommandLine* command = Find(commands, args[0]);
    if (command == nullptr)
        return UsageError(args[0] + " is not a command; the commands are " +
                          CommandNames(commands));

    const auto app = Parser(*command);
    const std::vector<std::string> words(args.begin() + 1, args.end());
    // This check runs before CLI11 parses, so a missing value is reported in racelab's words
    // rather than CLI11's.
    if (const std::string missing = MissingValue(*app, words); !missing.empty())
        return UsageError(missing, command->name, command->usage);
    std::vector<std::string> rest(words.rbegin(), words.rend());  // CLI11 takes them reversed
    // Cleared first, so a refusal reason can come only from the checks of this parse.
    racelab::RefusedValue().clear();
    try {
        app->parse(rest);
    } catch (const CLI::CallForHelp&) {
        PrintHelp(app->help());
        return 0;
    } catch (const CLI::ParseError& error) {
        // A value that a check refused says why; anything else CLI11 says.
        const std::string& refused = racelab::RefusedValue();
        return UsageError(refused.empty() ? error.what() : refused, command->name, command->usage);
    }
    // These checks need the parsed result, so they run after parse and before the command's run.
    if (const std::string unfit = Unfit(*app, *command); !unfit.empty())
        return UsageError(unfit, command->name, command->usage);
    return command->run();
}
