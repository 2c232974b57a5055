// racelab lessons: what racelab teaches, lesson by lesson, with each
// lesson's programs, its other variants and its threads.

#include "causes/words.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/report.h"
#include "console.h"
#include "lessons/catalogue.h"

namespace racelab {

// Lessons appear in the order Lessons() gives. Challenges are wrapped to 77 columns so that, with
// the two-space indent, they stay inside the 79 that the other lines use. Each variant line has a
// program column 8 wide, blank when the variant has no program, a name column 16 wide and the
// title. The reference is marked by an address comparison. The command always returns 0.
int Execute(const LessonsCommand&)
{
    SayLine("racelab's lessons, in the order a course takes them:");
    for (const Lesson* lesson : Lessons()) {
        SayLine();
        for (const std::string& line :
             Wrapped(std::string(lesson->Name()) + ": " + std::string(lesson->Teaches()) + ".", 79))
            SayLine(line);
        std::vector<std::string> threads;
        for (const ThreadInfo& thread : lesson->Threads())
            threads.emplace_back(thread.name);
        SayLine("  threads: " + Joined(threads, ", "));
        for (const std::string& line : Wrapped("challenges: " + lesson->ChallengeList(), 77))
            SayLine("  " + line);
        for (const Variant& variant : lesson->Variants())
            SayLine("  " + LeftAligned(variant.program.empty() ? "" : variant.program, 8) +
                    LeftAligned(std::string(variant.name), 16) + std::string(variant.title) +
                    (&variant == &lesson->Reference() ? ", the sound one" : ""));
    }
    SayLine();
    for (const std::string& line :
         Wrapped("Each command takes a program by its name (racelab explore kreuz), and another "
                 "variant of its lesson with --variant NAME (racelab play galmee --variant late).",
                 79))
        SayLine(line);
    runtime::cout.Flush();
    return 0;
}

CommandLine LessonsCommandLine()
{
    // The command takes no options; the setup lambda only sets its description.
    return {"lessons",
            "lessons",
            "",
            "",
            {},
            [](CLI::App& app) {
                app.description("Lists racelab's lessons in the order a course takes them: what "
                                "each teaches, its threads, its programs and its other variants.");
            },
            [] { return Execute(LessonsCommand{}); }};
}

}  // namespace racelab
