/*
 * Describes the transfers lesson to the explorer: the two transfer threads and their keys, the two
 * balances as cells, the two account locks, the report phrases, and the variants, with lower-first
 * as the reference. After each run the Observer adds a deadlock as damage and checks that the
 * balances still sum to what they opened with. For a traced deadlock, FindCauses turns a two-link
 * lock cycle into a cause of three steps, which TellCause and RoleName put into words. MarkLine
 * flags printed lines that hold a deadlock message or two transfers' text run together.
 */
#include "lessons/transfers/transfers_lesson.h"

#include <array>

#include "accounts.h"
#include "causes/deadlock.h"
#include "causes/words.h"
#include "lessons/explored_lesson.h"
#include "lessons/transfers/variants.h"

// The text of accounts.h, defined in another translation unit and shown to the learner through
// Sources().
extern const char* const kAccountsSource;

namespace racelab::transfers_lesson {

namespace {

// The lesson's one damage kind: the Observer adds it, Table() has its one entry, and kChallenges
// names it as the only challenge.
enum Damage : int { kDeadlock = 0 };

// How the deadlock came about: each transfer holds one lock and waits for
// the other's; where replaying showed it, running on at the switch would
// have avoided it.
enum Mechanism : int { kLockOrder = 0, kLockOrderRunOnChecked = 1 };

// The roles of a deadlock cause's three steps, in the order FindCauses lists them: the first lock
// taken, the switch away from that transfer, and the other transfer's lock.
enum Role : int { kTakesFirstLock = 0, kSwitchedAway = 1, kTakesOtherLock = 2 };

// Each thread's name, its one-step, up-to-insertion and to-the-end keys as kKeysHelp explains
// them, and how reports call it.
constexpr std::array<ThreadInfo, 2> kThreads{{{"first", 'f', 'F', '1', "the first transfer"},
                                              {"second", 's', 'S', '2', "the second transfer"}}};

constexpr std::array<std::string_view, 4> kKeysHelp{
    "f, s   the first or the second transfer takes one step: one balance read or",
    "       write, one lock taken, or one insertion into the output",
    "F, S   it goes on up to and with its next insertion",
    "1, 2   the first, or the second transfer, goes on to its end (or to a lock it waits for)",
};

constexpr std::array<int, 1> kChallenges{kDeadlock};

// Phrases that the shared explorer code fits into this lesson's reports; the invariant phrases
// describe the check in Observer::End, so the two must change together.
const LessonWords kWords{
    .steps = "A step is one balance read, one balance write, one lock taken or one insertion into "
             "the stream; a preemption switches to the other transfer while the running one "
             "could go on.",
    .invariant = "the sum of the balances stayed 200",
    .broken = "the sum of the balances changed",
    .variant = "a lock order",
    .variants = "the lock orders",
    .outputSize = "about 200 bytes",
    .printsSuchAs = "Ueberweisung 1: ",
    .isReferenceOutput = "it is one of the outputs that reihe prints",
    .asReference = "as reihe prints",
    .referenceAllows = "reihe prints",
    .referenceForbids = "reihe's one lock order forbids",
    .noneShows = "With one lock order no schedule at all shows any of these",
    .rulesOut = "only one lock order for every transfer rules it out",
    .tableIntro = "Which lock order is safe? Each variant of the transfers, explored: every "
                  "schedule there is.",
    .sameAsFirstRow = "the two orders keep the same transfers apart",
    .brokenInTable = "the sum of the balances changed",
    .outputLegend = "output so far (each transfer's text in its colour):",
    .cellsAtEnd = "the balances at the end",
    .writes = "writes a balance",
    .keysHelp = kKeysHelp,
};

// One entry, standing for kDeadlock; Kinds() builds it once and keeps it.
std::vector<DamageKind> Table()
{
    return {{"a deadlock, each transfer waiting for the other", "deadlock", "a deadlock",
             "deadlock", "#d32f2f", "waits for ever",
             "deadlock them: make each transfer hold one account's lock and wait for the "
             "other's"}};
}

// A deadlock, and a sum that changed.
class Observer final : public CopyableObserver<Observer> {
public:
    void Start() override {}
    void Step(const StepSeen&) override {}
    // Only the end state is judged, so Start and Step do nothing: a non-empty deadlock record adds
    // the damage, and the invariant compares the balances' sum with twice kOpeningBalance, the sum
    // both accounts open with.
    void End(Outcome& outcome) override
    {
        if (!outcome.deadlock.empty())
            outcome.damage.Add(kDeadlock);
        // Each balance is read back as a signed 32-bit value before adding, so a balance below
        // zero counts as negative in the sum.
        const auto sum = static_cast<std::int32_t>(outcome.values[kBalanceA]) +
            static_cast<std::int32_t>(outcome.values[kBalanceB]);
        outcome.invariantHeld = sum == 2 * kOpeningBalance;
    }
};

// The factory that Observer() hands out; each call gives a fresh observer.
std::unique_ptr<RunObserver> MakeObserver()
{
    return std::make_unique<Observer>();
}

class TransfersLesson final : public ExploredLesson {
public:
    std::string_view Name() const override { return "transfers"; }
    std::string_view Teaches() const override
    {
        return "two transfers lock two accounts: taken in opposite orders, the locks can hold "
               "each transfer waiting for the other for ever; one order for all never can";
    }
    std::span<const ThreadInfo> Threads() const override { return kThreads; }
    std::span<const CellInfo> Cells() const override
    {
        // Both balances open at kOpeningBalance, in the order of kBalanceA and kBalanceB.
        static const std::array<CellInfo, 2> cells{
            {{"balance A", kOpeningBalance, true}, {"balance B", kOpeningBalance, true}}};
        return cells;
    }
    std::string_view CellsTitle() const override { return "the balances"; }
    std::string LockName(int lock) const override
    {
        // Any lock other than kSectionA is named as B's.
        return lock == kSectionA ? "account A's lock" : "account B's lock";
    }
    std::string ConditionName(int condition) const override
    {
        // Numbered from one: condition 0 is shown as condition 1.
        return "condition " + std::to_string(condition + 1);
    }
    std::span<const Variant> Variants() const override { return transfers_lesson::Variants(); }
    // FindVariant's result is dereferenced, so lower-first must stay among Variants().
    const Variant& Reference() const override { return *FindVariant("lower-first"); }
    std::span<const DamageKind> Kinds() const override
    {
        // Built on the first call and kept, so the returned span stays valid.
        static const std::vector<DamageKind> kinds = Table();
        return kinds;
    }
    std::span<const int> ChallengeOrder() const override { return kChallenges; }
    std::span<const SourceFile> Sources() const override
    {
        static const std::array<SourceFile, 1> sources{{{"accounts.h", kAccountsSource}}};
        return sources;
    }
    const LessonWords& Words() const override { return kWords; }
    Epilogue ProgramEnd() const override { return &PrintEnd; }

    // Returns the factory itself, not an observer; the caller makes observers with it.
    std::unique_ptr<RunObserver> (*Observer() const)() override { return &MakeObserver; }

    std::vector<Cause> FindCauses(const Variant& variant, const Outcome& traced) const override
    {
        const auto cycle = FindLockCycle(SetupOf(variant), traced);
        // Only a cycle of exactly two links, one for each transfer, is told as a cause; no cycle,
        // or a longer one, gives no cause.
        if (!cycle || cycle->links.size() != 2)
            return {};
        Cause cause;
        cause.damage = kDeadlock;
        // Replaying decides the mechanism: if running on at the switch was found to avoid the
        // deadlock, TellCause adds a sentence saying so.
        cause.mechanism = cycle->runningOnAvoidsIt ? kLockOrderRunOnChecked : kLockOrder;
        // Steps and roles line up by position: link 0's lock taking, the switch after which it
        // stopped, and link 1's lock taking.
        cause.steps = {cycle->links[0].took, cycle->switchedAfter, cycle->links[1].took};
        cause.roles = {kTakesFirstLock, kSwitchedAway, kTakesOtherLock};
        // position carries the lock that link 0's transfer waits for; TellCause names it as the
        // wanted lock.
        cause.position = cycle->links[0].wants;
        return {cause};
    }

    std::string TellCause(const Outcome& traced, const Cause& cause) const override
    {
        // The steps are looked up by role, and the lock each one took comes from its event's bits
        // through LockOf.
        const Event& first = traced.events[cause.First(kTakesFirstLock)];
        const Event& other = traced.events[cause.First(kTakesOtherLock)];
        const std::string firstName = Called(first.thread);
        const std::string otherName = Called(other.thread);
        const std::string wanted = LockName(cause.position);
        const std::string held = LockName(LockOf(other));
        std::string text = firstName + " takes " + LockName(LockOf(first)) + " (" +
            StepName(cause.First(kTakesFirstLock)) + ") and is switched away from after " +
            StepName(cause.First(kSwitchedAway)) + ", before it takes " + wanted + "; " +
            otherName + " takes " + held + " (" + StepName(cause.First(kTakesOtherLock)) +
            ") and then wants " + LockName(LockOf(first)) +
            ": each holds the lock that the other waits for, and neither lets go.";
        if (cause.mechanism == kLockOrderRunOnChecked)
            text += " Had " + firstName + " run on at that switch, it would have taken " + wanted +
                " too and finished its transfer: replayed so, the run ends without a deadlock.";
        return text;
    }
    std::string_view RoleName(int role) const override
    {
        switch (role) {
        case kTakesFirstLock:
            return "takes its first lock";
        case kSwitchedAway:
            return "switched away";
        case kTakesOtherLock:
            return "takes the other lock";
        }
        // A role outside the three gets an empty name.
        return {};
    }
    // A deadlock prints nothing to point at, so no insertion is shown for it.
    std::vector<std::size_t> WhereShown(const Outcome&, const Cause&) const override { return {}; }

private:
    // The lock that a step took.
    static int LockOf(const Event& event)
    {
        // Finds the lowest lock whose bit is set, stopping at kMaxLocks - 1, which is also
        // returned when no lower bit is set. For locksTaken 0b10 the loop passes bit 0 and returns
        // 1, kSectionB.
        int lock = 0;
        while (lock + 1 < kMaxLocks &&
               (event.locksTaken & (1u << static_cast<unsigned>(lock))) == 0)
            ++lock;
        return lock;
    }

    std::string MarkLine(std::string_view line) const override
    {
        if (line.starts_with("Verklemmung"))
            return "the transfers waited for each other";
        const std::string_view transfer = "Ueberweisung";
        // Two occurrences of the transfers' label on one line mean both transfers' insertions
        // landed on it; the second search starts past the first match, so it cannot find that one
        // again.
        const auto first = line.find(transfer);
        if (first != std::string_view::npos &&
            line.find(transfer, first + transfer.size()) != std::string_view::npos)
            return "two transfers' lines in one";
        return {};
    }
};

}  // namespace

const Lesson& TheLesson()
{
    // A function-local static: built on first use and shared by every caller.
    static const TransfersLesson lesson;
    return lesson;
}

}  // namespace racelab::transfers_lesson
