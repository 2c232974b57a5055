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

CommandLine LocksCommandLine()
{
    return {
        "locks", "locks", "",
        [](CLI::App& app) {
            app.description(
                "Explores each placement of the lock in the workers' own code: none (galmee), "
                "whole (mutu), late (the sort takes it after its first line), announce (the "
                "multiply worker announces itself under it), two-locks (each worker its own), "
                "doubling, swap, doubling+swap (each doubling and each swap locked) and "
                "pass+doubling; prints a row for each, the fewest preemptions that show each "
                "kind of damage, and what each placement teaches. explore, explain and play take "
                "a placement with --lock NAME.");
        },
        [] { return Execute(LocksCommand{}); }};
}

}  // namespace racelab
