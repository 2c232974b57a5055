/*
 * Narrates a replayed schedule as numbered stretches of one thread's steps. Each stretch tells the
 * lock it took or got after waiting, its actions grouped into pieces, and the lock it left or
 * waits for next. Narrate heads this with the schedule and its step count, then adds a line for
 * stuck threads, what the lesson tells afterwards, and one line for each damage kind the run
 * shows. The holder of a lock is found by scanning the recorded events backwards.
 */
#include "views/narrate.h"

#include <algorithm>
#include <vector>

#include "causes/words.h"

namespace racelab {

namespace {

using std::to_string;

// The lock that a step's bits name first.
int FirstLock(unsigned bits)
{
    int lock = 0;
    // Gives the lowest set bit, so 0b0110 gives 1, or kMaxLocks when no bit is set; the callers
    // here pass only nonzero bits.
    while (lock < kMaxLocks && (bits & (1u << static_cast<unsigned>(lock))) == 0)
        ++lock;
    return lock;
}

// What a stretch did with the locks before its pieces: the lock it got
// after waiting, or took, and how often it took and left them.
std::string LocksTaken(const Lesson& lesson, const Outcome& traced, const Stretch& stretch,
                       int takes, int leaves)
{
    const auto& events = traced.events;
    std::string text;
    // A wait ending at the stretch's first step means the stretch opens by getting that lock.
    const auto wait = std::find_if(traced.waits.begin(), traced.waits.end(),
                                   [&](const LockWait& w) { return w.until == stretch.first; });
    if (wait != traced.waits.end()) {
        // The thread that held the lock: the last to leave it before.
        std::string holder = "the other";
        // Counts down from the step before the stretch to step 0; "the other" stays when no
        // earlier step left the lock.
        for (std::size_t i = stretch.first; i-- > 0;)
            if ((events[i].locksLeft & (1u << static_cast<unsigned>(wait->lock))) != 0) {
                holder = lesson.Called(events[i].thread);
                break;
            }
        text += "       gets " + lesson.LockName(wait->lock) + " it waited for since step " +
            to_string(wait->from + 1) + ", now that " + holder + " has left it\n";
    } else if (lesson.TellsLocksInPieces()) {
        return text;
    } else if (events[stretch.first].locksTaken != 0) {
        text +=
            "       takes " + lesson.LockName(FirstLock(events[stretch.first].locksTaken)) + "\n";
    }
    // With more than two lock steps, a count replaces the single take and leave lines: 2 takes and
    // 1 leave print "2 times".
    if (takes + leaves > 2)
        text += "       (takes and leaves the lock " + to_string(takes) + " " +
            (takes == 1 ? "time" : "times") + " in this stretch)\n";
    return text;
}

// What a stretch did with the locks after its pieces: the lock it left,
// and the lock it wants next and waits for.
std::string LocksLeft(const Lesson& lesson, const Outcome& traced, const Stretch& stretch,
                      int takes, int leaves)
{
    const auto& events = traced.events;
    std::string text;
    if (events[stretch.last].locksLeft != 0 && takes + leaves <= 2 && !lesson.TellsLocksInPieces())
        text +=
            "       leaves " + lesson.LockName(FirstLock(events[stretch.last].locksLeft)) + "\n";
    for (const LockWait& wait : traced.waits) {
        // Only this thread's wait that starts right after its last step counts, and the first such
        // wait is the one told.
        if (wait.thread != stretch.thread || wait.from != stretch.last + 1)
            continue;
        std::string holder = "the other";
        // Looks back from the stretch's last step for the latest step that took the wanted lock.
        for (std::size_t i = stretch.last + 1; i-- > 0;)
            if ((events[i].locksTaken & (1u << static_cast<unsigned>(wait.lock))) != 0) {
                holder = lesson.Called(events[i].thread);
                break;
            }
        text += "       wants " + lesson.LockName(wait.lock) + " next, which " + holder +
            " holds, and waits\n";
        break;
    }
    return text;
}

// Where the run ended with no thread able to go on: what each waits for.
std::string Stuck(const Lesson& lesson, const Outcome& traced)
{
    if (traced.deadlock.empty())
        return {};
    std::vector<std::string> waits;
    for (const Blocked& blocked : traced.deadlock) {
        const std::string name = lesson.Called(blocked.thread);
        // An asleep thread waits on a condition and has no holder, while the others wait for a
        // lock that blocked.holder holds.
        waits.push_back(blocked.asleep ? name + " sleeps on " + lesson.ConditionName(blocked.id) +
                                " until another notifies it"
                                       : name + " waits for " + lesson.LockName(blocked.id) +
                                ", which " + lesson.Called(blocked.holder) + " holds");
    }
    return "  No thread can go on, and none ever will: " + Joined(waits, "; ") + ".\n";
}

std::string Segments(const Lesson& lesson, const Outcome& traced)
{
    const auto actions = lesson.FindActions(traced);
    const auto& events = traced.events;
    const auto together = [&lesson](int kind) { return lesson.TellsTogether(kind); };
    std::string text;
    int number = 0;
    for (const Stretch& stretch : FindStretches(traced)) {
        const std::size_t from = stretch.first;
        const std::size_t to = stretch.last;
        text += "  " + to_string(++number) + ". " + std::string(lesson.ThreadName(stretch.thread)) +
            ", " + StepsName(from, to) + ":\n";

        // The locks: taken with a step, left after one, and waited for.
        int takes = 0;
        int leaves = 0;
        // Counts steps that took or left any lock, not the locks themselves, so a step that leaves
        // two locks counts once.
        for (std::size_t i = from; i <= to; ++i) {
            takes += events[i].locksTaken != 0 ? 1 : 0;
            leaves += events[i].locksLeft != 0 ? 1 : 0;
        }
        text += LocksTaken(lesson, traced, stretch, takes, leaves);
        // A whole piece tells its actions together, while a partial piece tells only its first
        // action, cut to this stretch's steps.
        for (const Piece& piece : PiecesOf(actions, stretch, together))
            text += "       " +
                (piece.whole ? lesson.Together(traced, piece.actions, false)
                             : lesson.Part(traced, *piece.actions.front(), from, to, false)) +
                "\n";
        text += LocksLeft(lesson, traced, stretch, takes, leaves);
    }
    return text;
}

}  // namespace

std::string Narrate(const Lesson& lesson, const Schedule& schedule, const Outcome& traced,
                    const std::vector<Cause>& causes)
{
    std::string text = "Schedule: " + Describe(schedule, lesson.ThreadNames()) + " (" +
        to_string(traced.steps) + " steps).\n" + Segments(lesson, traced) + Stuck(lesson, traced) +
        lesson.Afterwards(traced);
    // Damage is told in kind order, and only for the kinds the run shows.
    for (std::size_t damage = 0; damage < lesson.Kinds().size(); ++damage)
        if (traced.damage.Has(damage))
            text +=
                "  " + TellDamage(lesson, traced, causes, static_cast<int>(damage), "told") + "\n";
    return text;
}

}  // namespace racelab
