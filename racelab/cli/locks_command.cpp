// racelab locks: how much lock is enough. Every placement of the lock in the
// workers' own code explored, one row each, and what each teaches
// (tell/lock_lessons.h).

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/report.h"
#include "console.h"
#include "lessons/catalogue.h"
#include "tell/lock_lessons.h"

namespace racelab {

int Execute(const LocksCommand&)
{
    const auto start = std::chrono::steady_clock::now();
    const unsigned threads = Cores();
    const Lesson& lesson = *Lessons().front();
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
    return {
        "locks", "locks", "",
        [](CLI::App& app) {
            const Lesson& lesson = *Lessons().front();
            const LessonWords& words = lesson.Words();
            app.description("Explores " + std::string(words.variants) +
                            " in the workers' own code: " + VariantList(lesson) +
                            "; prints a row for each, the fewest preemptions that show each kind "
                            "of damage, and what each teaches. explore, explain and play take " +
                            std::string(words.variant) + " with " +
                            std::string(words.variantOption) + " NAME.");
        },
        [] { return Execute(LocksCommand{}); }};
}

}  // namespace racelab
