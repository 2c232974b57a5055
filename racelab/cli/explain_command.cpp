// racelab explain: the schedule behind one output of mutu or galmee, found
// by a search that the text guides, replayed and told (tell/explanation.h).

#include <string>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/input_file.h"
#include "cli/picture_files.h"
#include "cli/report.h"
#include "console.h"
#include "launch/launch.h"
#include "tell/explanation.h"
#include "views/svg.h"

namespace racelab {

namespace {

// Every input, output or saved schedule is read with the same byte cap and names the missing input
// "the output"; the prompt asks for the output of one of the suite's programs.
Input ReadInput(const std::string& file)
{
    return InputFile{file, kMaxOutputBytes, "the output", "Paste the output of " + ProgramNames()}
        .Run();
}

// Says what is told, and writes the picture when one was asked for and a
// schedule was told; gives the exit status.
int Tell(const ExplainCommand& command, const Explanation& explanation)
{
    // A refused explanation gives Refuse's status, and nothing is drawn.
    if (explanation.status == Explanation::Status::Refused)
        return Refuse(explanation.refusal);
    Say(explanation.text);
    // A picture is written only when --svg was given and a schedule was told. If writing fails,
    // what was said is flushed first, then the refusal follows.
    if (!command.svg.empty() && explanation.schedule) {
        if (const auto failed = WriteFile(command.svg,
                                          Picture(*explanation.lesson, explanation.pictureTitle,
                                                  *explanation.schedule, explanation.told.traced,
                                                  explanation.told.causes))) {
            runtime::cout.Flush();
            return Refuse(*failed);
        }
        SayLine();
        SayLine("The picture of " + explanation.pictured + " is in " + command.svg + ".");
    }
    runtime::cout.Flush();
    return explanation.ExitStatus();
}

// Takes explain's words: a program and a file, or a program, or a file;
// why not, when the first of two names no program.
std::optional<std::string> TakeWords(const std::string& first, const std::string& second,
                                     ExplainCommand& command)
{
    // "galmee out.txt" sets both program and file; "galmee" alone leaves the file empty, which
    // reads standard input; "out.txt" alone is a file. "foo out.txt" is refused, because two words
    // need a program first.
    if (IsProgram(first)) {
        command.program = first;
        command.file = second;
        return std::nullopt;
    }
    if (!second.empty())
        return first + " is not a program of the suite; give " + ProgramNames() + ", then the file";
    command.file = first;
    return std::nullopt;
}

}  // namespace

int Execute(const ExplainCommand& command)
{
    // The picture's path is checked before anything is read or searched, so an unwritable path
    // fails at once.
    if (!command.svg.empty())
        if (const auto unwritable = CannotWrite(command.svg))
            return Refuse(*unwritable);
    // A saved schedule is told as it is: no output is read and no program or variant is chosen.
    if (!command.schedule.empty()) {
        const Input input = ReadInput(command.schedule);
        if (!input.problem.empty())
            return Refuse(input.problem);
        return Tell(command, ExplainSavedSchedule(input.bytes, input.name));
    }

    const Input input = ReadInput(command.file);
    if (!input.problem.empty())
        return Refuse(input.problem);
    // With no program named, the text itself decides whose rules it is searched by.
    const ProgramOf program =
        command.program.empty() ? WhosePrinted(input.bytes) : FindProgram(command.program);
    const Variant* variant = VariantFor(program, command.variant);
    // A name that is no variant of the chosen program's lesson is refused in that lesson's words.
    if (variant == nullptr)
        return Refuse(program.lesson->NotAVariant(command.variant));
    return Tell(command,
                ExplainOutput(*program.lesson, program.variant->program, *variant, input.bytes,
                              input.name));
}

CommandLine ExplainCommandLine()
{
    // The command, and its two words, a program and a file or only a file.
    struct Line {
        ExplainCommand command;
        std::string first;
        std::string second;
    };
    // Both lambdas share this one Line through the shared pointer, so the options that setup binds
    // fill the fields that run reads, for as long as any copy of the CommandLine lives.
    auto line = std::make_shared<Line>();
    static const char* const kUsage =
        "explain [PROGRAM] [FILE] [--variant NAME] [--schedule FILE] [--svg OUT.svg]";
    return {
        "explain",
        kUsage,
        "",
        "",
        {},
        [line](CLI::App& app) {
            app.description(
                "Reads the output of a program of the suite from FILE, or from standard input, "
                "as saved (UTF-8 or UTF-16) or as copied from a console with its prompts and "
                "broken lines, or pasted into a message, a forum or a mail, or recorded by a "
                "terminal logger; finds a schedule of that program's threads that prints it with "
                "the fewest preemptions, replays it and tells it step by step, with the causes of "
                "its damage. A text with several runs is explained run by run, a run of another "
                "lesson's program by that program. Without a program it is the one whose output "
                "the text holds first, galmee where the text could be either. Exit status 0 when "
                "found; 1 when no schedule prints it (or a run of it), or none was found within "
                "the search's bound.");
            // An empty type name keeps CLI11 from printing a type beside the word in help.
            app.add_option("program", line->first,
                           "whose threads to search (racelab lessons): " + ProgramNames())
                ->type_name("");
            app.add_option("FILE", line->second, "the output; standard input when not given")
                ->type_name("");
            AddVariantOption(app, line->command.variant);
            app.add_option("--schedule", line->command.schedule,
                           "tell the schedule saved in FILE (by play's w) instead of searching")
                ->type_name("FILE");
            app.add_option("--svg", line->command.svg,
                           "draws the schedule found into OUT.svg, a picture: the threads "
                           "over time, the cells they read and write, the causes of the "
                           "damage and the output")
                ->type_name("OUT.svg");
        },
        [line]() -> int {
            // A saved schedule needs no output, so any positional word beside --schedule is a
            // usage error.
            if (!line->command.schedule.empty() && !line->first.empty())
                return UsageError(
                    "--schedule tells a saved schedule, so explain takes no output with it",
                    "explain", kUsage);
            if (const auto problem = TakeWords(line->first, line->second, line->command))
                return UsageError(*problem);
            int status = 0;
            // The variant is checked here only when a program was named; otherwise the program
            // comes from the text, and the variant is checked once Execute knows it. A failed
            // choice has already been said and set status to 2.
            if (line->command.schedule.empty() && !line->command.program.empty() &&
                !ChooseVariant(line->command.program, line->command.variant, "explain", kUsage,
                               status))
                return status;
            return Execute(line->command);
        }};
}

}  // namespace racelab
