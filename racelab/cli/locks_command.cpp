// racelab locks: how much lock is enough. Every placement of the lock in the
// workers' own code explored, one row each, and what each teaches
// (tell/lock_lessons.h).

#include "cli/commands.h"
#include "cli/report.h"
#include "console.h"
#include "search/lock_table.h"
#include "tell/lock_lessons.h"

namespace racelab {

int Execute(const LocksCommand&)
{
    const auto start = std::chrono::steady_clock::now();
    const unsigned threads = Cores();
    const auto table = ExploreEachPlacement(threads);
    const double seconds = SecondsSince(start);

    const LockLessons told = TellLocks(table);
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

}  // namespace racelab
