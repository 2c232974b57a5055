/*
 * Pieces that every command's line shares: the list of commands, the usage error and its exit
 * status 2, choosing a program's variant, CLI11 validators for numbers and program names, and the
 * variant option whose help lists each lesson's variants. A validator that refuses a value also
 * stores its sentence in RefusedValue, one static string that each refusal overwrites, so the last
 * refusal can be read there afterwards.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <cctype>

#include "cli/report.h"
#include "console.h"
#include "lessons/catalogue.h"

namespace racelab {

std::vector<CommandLine> CommandLines()
{
    return {ExploreCommandLine(), RunCommandLine(),     ExplainCommandLine(), PlayCommandLine(),
            LocksCommandLine(),   LessonsCommandLine(), CheckCommandLine()};
}

// Refuses first, then prints either the named command's usage and where to read more, or, with no
// name, the usage of every command; the status is always 2.
int UsageError(const std::string& sentence, const char* name, const std::string& usage)
{
    Refuse(sentence);
    runtime::ConsoleStream& err = StandardError();
    if (name != nullptr)
        err << "usage: racelab " << usage.c_str() << runtime::endl
            << "racelab help " << name << " tells more." << runtime::endl;
    else
        err << "usage: racelab explore|run|explain|play|locks|lessons|check|help ...; racelab "
               "--help "
               "tells more."
            << runtime::endl;
    return 2;
}

bool IsProgram(const std::string& name)
{
    return FindProgram(name).lesson != nullptr;
}

// The program's lesson is dereferenced when the variant is unknown, so program must name a program
// of the suite; status is set only on that failure.
std::optional<Chosen> ChooseVariant(const std::string& program, const std::string& variant,
                                    const char* command, const std::string& usage, int& status)
{
    Chosen chosen{FindProgram(program), nullptr};
    chosen.variant = VariantFor(chosen.program, variant);
    if (chosen.variant == nullptr) {
        status = UsageError(chosen.program.lesson->NotAVariant(variant), command, usage);
        return std::nullopt;
    }
    return chosen;
}

std::string& RefusedValue()
{
    static std::string refused;
    return refused;
}

CLI::Validator Number(const std::string& what, long min, long max)
{
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            // Only 1 to 9 decimal digits pass, with no sign or blank, so stol cannot overflow a
            // long and need not be guarded.
            const bool digits = !text.empty() && text.size() <= 9 &&
                std::all_of(text.begin(), text.end(),
                            [](unsigned char c) { return std::isdigit(c) != 0; });
            // Bounds are inclusive; e.g. from 1 to 100, "0" is refused with "… is a number from 1
            // to 100, and 0 is not".
            if (digits && std::stol(text) >= min && std::stol(text) <= max)
                return {};
            return RefusedValue() = what + " is a number from " +
                Grouped(static_cast<std::uint64_t>(min)) + " to " +
                Grouped(static_cast<std::uint64_t>(max)) + ", and " + text + " is not";
        },
        "", "");
}

CLI::Validator Program()
{
    return CLI::Validator(
        [](std::string& name) -> std::string {
            // A name that fails but whose lower-case form is a program gets "(in small letters)"
            // added, e.g. "Mutu".
            if (IsProgram(name))
                return {};
            std::string lower = name;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            return RefusedValue() = name + " is not a program of the suite; give " +
                ProgramNames() + (IsProgram(lower) ? " (in small letters)" : "");
        },
        "", "");
}

CLI::Option* AddVariantOption(CLI::App& app, std::string& variant)
{
    // The help is built from Lessons() when the option is added, as "Lesson: v1, v2; Other: v3";
    // --lock is another name for the same option.
    std::string lessons;
    for (const Lesson* lesson : Lessons()) {
        std::string names;
        for (const Variant& each : lesson->Variants())
            names += (names.empty() ? "" : ", ") + std::string(each.name);
        lessons += (lessons.empty() ? "" : "; ") + std::string(lesson->Name()) + ": " + names;
    }
    return app
        .add_option("--variant,--lock", variant,
                    "another variant of the program's lesson (racelab lessons, racelab help "
                    "locks): " +
                        lessons)
        ->type_name("NAME");
}

}  // namespace racelab
