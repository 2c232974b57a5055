// racelab locks: how much lock is enough. Every variant of a lesson's
// threads' own code explored, one row each, and what each teaches
// (tell/lock_lessons.h).

#include <memory>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/report.h"
#include "console.h"
#include "lessons/catalogue.h"
#include "tell/lock_lessons.h"

namespace racelab {

// Every variant of the program's lesson is explored on all cores, and the seconds cover that
// exploration only. TellLocks turns the table into the text printed: the rows, the legend, then
// each row's lesson.
int Execute(const LocksCommand& command)
{
    const auto start = std::chrono::steady_clock::now();
    const unsigned threads = Cores();
    const Lesson& lesson = *FindProgram(command.program).lesson;
    const auto table = ExploreEachVariant(lesson, threads);
    const double seconds = SecondsSince(start);

    const LockLessons told = TellLocks(lesson, table);
    SayLine(told.intro);
    SayLine();
    SayLine(told.header);
    for (const LockLessons::Row& row : told.rows)
        SayLine(row.line);
    SayLine();
    SayLine(told.legend);
    int status = 0;
    for (const LockLessons::Row& row : told.rows) {
        SayLine();
        SayLine(row.lesson);
        // Any row with a broken line makes the exit status 1, and every row is still printed.
        if (!row.broken.empty()) {
            SayLine("  " + row.broken);
            status = 1;
        }
    }
    SayLine();
    SayLine(Seconds(seconds) + " on " + Counted(threads, "thread", "threads") + ", peak memory " +
            Mebibytes(PeakMemory()) + ".");
    runtime::cout.Flush();
    return status;
}

namespace {

// "none (galmee), whole (mutu), late, ...": each variant, with the program
// that has it.
std::string VariantList(const Lesson& lesson)
{
    std::string list;
    for (const Variant& variant : lesson.Variants()) {
        // The separator goes before every entry but the first.
        if (!list.empty())
            list += ", ";
        list += variant.name;
        if (!variant.program.empty())
            list += " (" + std::string(variant.program) + ")";
    }
    return list;
}

}  // namespace

CommandLine LocksCommandLine()
{
    auto locks = std::make_shared<LocksCommand>();
    return {
        "locks",
        "locks [PROGRAM]",
        "",
        "",
        {},
        [locks](CLI::App& app) {
            // The description is built when the parser is set up, listing each lesson's variants
            // from the catalogue, joined with semicolons.
            std::string lessons;
            for (const Lesson* lesson : Lessons())
                lessons += (lessons.empty() ? "" : "; ") + std::string(lesson->Name()) + ", " +
                    std::string(lesson->Words().variants) + ": " + VariantList(*lesson);
            app.description(
                "Explores each variant of the threads' own code of a program's lesson (the "
                "array's when not given) and prints a row for each, the fewest preemptions that "
                "show each kind of damage, and what each teaches. The lessons' variants: " +
                lessons +
                ". explore, explain and play take one with --variant NAME (--lock NAME "
                "for the array).");
            app.add_option("program", locks->program,
                           "a program of the lesson (racelab lessons): " + ProgramNames())
                ->check(Program());
        },
        [locks] { return Execute(*locks); }};
}

}  // namespace racelab
