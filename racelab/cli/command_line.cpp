#include "cli/command_line.h"

#include <algorithm>
#include <cctype>

#include "cli/report.h"
#include "console.h"
#include "lessons/catalogue.h"

namespace racelab {

std::vector<CommandLine> CommandLines()
{
    return {ExploreCommandLine(), RunCommandLine(), ExplainCommandLine(), PlayCommandLine(),
            LocksCommandLine()};
}

int UsageError(const std::string& sentence, const char* name, const char* usage)
{
    Refuse(sentence);
    runtime::ConsoleStream& err = StandardError();
    if (name != nullptr)
        err << "usage: racelab " << usage << runtime::endl
            << "racelab help " << name << " tells more." << runtime::endl;
    else
        err << "usage: racelab explore|run|explain|play|locks|help ...; racelab --help tells "
               "more."
            << runtime::endl;
    return 2;
}

bool IsProgram(const std::string& name)
{
    return FindProgram(name).lesson != nullptr;
}

std::optional<Chosen> ChooseVariant(const std::string& program, const std::string& variant,
                                    const char* command, const char* usage, int& status)
{
    Chosen chosen{FindProgram(program), nullptr};
    chosen.variant = VariantFor(chosen.program, variant);
    if (chosen.variant == nullptr) {
        status = UsageError(chosen.program.lesson->NotAVariant(variant), command, usage);
        return std::nullopt;
    }
    return chosen;
}

CLI::Validator Number(const std::string& what, long min, long max)
{
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            const bool digits = !text.empty() && text.size() <= 9 &&
                std::all_of(text.begin(), text.end(),
                            [](unsigned char c) { return std::isdigit(c) != 0; });
            if (digits && std::stol(text) >= min && std::stol(text) <= max)
                return {};
            return what + " is a number from " + Grouped(static_cast<std::uint64_t>(min)) + " to " +
                Grouped(static_cast<std::uint64_t>(max)) + ", and " + text + " is not";
        },
        "", "");
}

CLI::Validator Program()
{
    return CLI::Validator(
        [](std::string& name) -> std::string {
            if (IsProgram(name))
                return {};
            std::string lower = name;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            return name + " is not a program of the suite; give " + ProgramNames() +
                (IsProgram(lower) ? " (in small letters)" : "");
        },
        "", "");
}

}  // namespace racelab
