/*
 * Describes the withdrawals lesson to the explorer: two withdrawal threads, one balance cell, one
 * lock, the report phrases, and the variants, with one-section as the reference. During a run the
 * Observer watches balance writes: a negative one is damage, and at the end the balance must equal
 * the opening balance less kAmount per write. For a run that went below zero, FindCauses picks out
 * the stale check, the other withdrawal's check and taking, and the taking done anyway. TellCause
 * narrates these steps, and WhereShown finds the insertion that prints the negative balance.
 */
#include "lessons/withdrawals/withdrawals_lesson.h"

#include <array>

#include "causes/words.h"
#include "lessons/explored_lesson.h"
#include "lessons/withdrawals/variants.h"
#include "withdrawals.h"

// The text of withdrawals.h, defined in another translation unit and shown to the learner through
// Sources().
extern const char* const kWithdrawalsSource;

namespace racelab::withdrawals_lesson {

namespace {

// The lesson's one damage kind; Table() has its one entry and kChallenges names it as the only
// challenge.
enum Damage : int { kBelowZero = 0 };

// How the balance went below zero: a withdrawal took its money on a check
// made before the other withdrawal took its own.
enum Mechanism : int { kStaleCheck = 0 };

// The four roles in the order FindCauses lists the steps: this withdrawal's check, the other's
// check, the other's taking, and this one's taking on its stale check.
enum Role : int { kChecks = 0, kOtherChecks = 1, kOtherTakes = 2, kTakesAnyway = 3 };

// Each thread's name, its one-step, up-to-insertion and to-the-end keys as kKeysHelp explains
// them, and how reports call it.
constexpr std::array<ThreadInfo, 2> kThreads{{{"first", 'f', 'F', '1', "the first withdrawal"},
                                              {"second", 's', 'S', '2', "the second withdrawal"}}};

constexpr std::array<std::string_view, 4> kKeysHelp{
    "f, s   the first or the second withdrawal takes one step: one balance read or",
    "       write, or one insertion into the output",
    "F, S   it goes on up to and with its next insertion",
    "1, 2   the first, or the second withdrawal, goes on to its end (or to a lock it waits for)",
};

constexpr std::array<int, 1> kChallenges{kBelowZero};

// The invariant phrase describes the check in Observer::End, so the two must change together.
const LessonWords kWords{
    .steps = "A step is one balance read, one balance write or one insertion into the stream; a "
             "preemption switches to the other withdrawal while the running one could go on.",
    .invariant = "the balance ended as 100 less 80 for each withdrawal that took its money",
    .broken = "the balance does not match the withdrawals taken",
    .variant = "a way to hold the lock",
    .variants = "the ways to hold the lock",
    .outputSize = "about 120 bytes",
    .printsSuchAs = "Abhebung 1: ",
    .isReferenceOutput = "it is one of the outputs that ganz prints",
    .asReference = "as ganz prints",
    .referenceAllows = "ganz prints",
    .referenceForbids = "ganz's one section forbids",
    .noneShows = "With one section no schedule at all shows any of these",
    .rulesOut = "only one section over the check and the taking rules it out",
    .tableIntro = "Is every access under the lock enough? Each variant of the withdrawals, "
                  "explored: every schedule there is.",
    .sameAsFirstRow = "the sections keep the same steps apart",
    .brokenInTable = "the balance does not match the withdrawals taken",
    .outputLegend = "output so far (each withdrawal's text in its colour):",
    .cellsAtEnd = "the balance at the end",
    .writes = "writes the balance",
    .keysHelp = kKeysHelp,
};

// One entry, standing for kBelowZero; Kinds() builds it once.
std::vector<DamageKind> Table()
{
    return {{"the balance below zero", "below", "the balance below zero", "below-zero", "#d32f2f",
             "taken on a check that no longer held",
             "overdraw the account: make both withdrawals take their 80"}};
}

// A balance written below zero, and a balance that does not match the
// money taken.
class Observer final : public CopyableObserver<Observer> {
public:
    // Start clears the write count and End clears below_, so each run starts with neither mark.
    void Start() override { takes_ = 0; }
    void Step(const StepSeen& step) override
    {
        // Each balance write counts as one withdrawal taking its money, and its value is the
        // balance it left.
        if (step.kind != Event::Write)
            return;
        ++takes_;
        // Read as signed 32 bits, so a balance below zero shows as negative.
        if (static_cast<std::int32_t>(step.value) < 0)
            below_ = true;
    }
    void End(Outcome& outcome) override
    {
        if (below_)
            outcome.damage.Add(kBelowZero);
        below_ = false;
        // The expected balance is the opening less one kAmount per write: after two writes,
        // kOpeningBalance - 2 * kAmount.
        outcome.invariantHeld = static_cast<std::int32_t>(outcome.values[kBalance]) ==
            kOpeningBalance - takes_ * kAmount;
    }

private:
    std::int32_t takes_ = 0;
    bool below_ = false;
};

// The factory that Observer() hands out; each call gives a fresh observer.
std::unique_ptr<RunObserver> MakeObserver()
{
    return std::make_unique<Observer>();
}

// The thread's first read: its check.
std::optional<std::size_t> CheckOf(const Outcome& traced, ThreadId thread)
{
    // Scans from the start, so it returns the thread's first read; nullopt if the thread never
    // read.
    for (std::size_t i = 0; i < traced.events.size(); ++i)
        if (traced.events[i].thread == thread && traced.events[i].kind == Event::Read)
            return i;
    return std::nullopt;
}

class WithdrawalsLesson final : public ExploredLesson {
public:
    std::string_view Name() const override { return "withdrawals"; }
    std::string_view Teaches() const override
    {
        return "two withdrawals check the balance and take their money, each under the lock but "
               "in two sections: a check no longer holds when the money is taken, and the "
               "balance goes below zero; one section over both keeps it";
    }
    std::span<const ThreadInfo> Threads() const override { return kThreads; }
    std::span<const CellInfo> Cells() const override
    {
        static const std::array<CellInfo, 1> cells{{{"balance", kOpeningBalance, true}}};
        return cells;
    }
    std::string_view CellsTitle() const override { return "the balance"; }
    // The lesson has one lock, so every lock number gets the same name.
    std::string LockName(int) const override { return "the account's lock"; }
    std::string ConditionName(int condition) const override
    {
        return "condition " + std::to_string(condition + 1);
    }
    std::span<const Variant> Variants() const override { return withdrawals_lesson::Variants(); }
    // FindVariant's result is dereferenced, so one-section must stay among Variants().
    const Variant& Reference() const override { return *FindVariant("one-section"); }
    std::span<const DamageKind> Kinds() const override
    {
        static const std::vector<DamageKind> kinds = Table();
        return kinds;
    }
    std::span<const int> ChallengeOrder() const override { return kChallenges; }
    std::span<const SourceFile> Sources() const override
    {
        static const std::array<SourceFile, 1> sources{{{"withdrawals.h", kWithdrawalsSource}}};
        return sources;
    }
    const LessonWords& Words() const override { return kWords; }
    Epilogue ProgramEnd() const override { return &PrintEnd; }

    std::unique_ptr<RunObserver> (*Observer() const)() override { return &MakeObserver; }

    // The write that took the balance below zero, the check it was taken
    // on, and the other withdrawal's check and write that came between.
    std::vector<Cause> FindCauses(const Variant&, const Outcome& traced) const override
    {
        const auto& events = traced.events;
        // Looks only at the first write that left the balance below zero: if any of its other
        // steps is missing, the method gives no cause and tries no later write.
        for (std::size_t anyway = 0; anyway < events.size(); ++anyway) {
            const Event& write = events[anyway];
            if (write.kind != Event::Write || static_cast<std::int32_t>(write.value) >= 0)
                continue;
            // Relies on the two threads being numbered 0 and 1, as kThreads lists two.
            const auto other = static_cast<ThreadId>(1 - write.thread);
            const auto check = CheckOf(traced, write.thread);
            const auto otherCheck = CheckOf(traced, other);
            std::optional<std::size_t> otherTakes;
            // Looks for the other's taking between this thread's check and its negative write,
            // keeping the last match, the one nearest before it. Without a check the loop starts
            // at anyway and finds nothing.
            for (std::size_t i = check.value_or(anyway); i < anyway; ++i)
                if (events[i].thread == other && events[i].kind == Event::Write)
                    otherTakes = i;
            if (!check || !otherCheck || !otherTakes)
                return {};
            Cause cause;
            cause.damage = kBelowZero;
            cause.mechanism = kStaleCheck;
            cause.steps = {*check, *otherCheck, *otherTakes, anyway};
            cause.roles = {kChecks, kOtherChecks, kOtherTakes, kTakesAnyway};
            return {cause};
        }
        return {};
    }

    std::string TellCause(const Outcome& traced, const Cause& cause) const override
    {
        const auto& events = traced.events;
        // Every value in the narration comes from the event that played the role: the check's
        // read, the other's read, and the balances the two writes left.
        const Event& check = events[cause.First(kChecks)];
        const Event& otherTakes = events[cause.First(kOtherTakes)];
        const Event& anyway = events[cause.First(kTakesAnyway)];
        const std::string name = Called(check.thread);
        const std::string other = Called(otherTakes.thread);
        return name + " checks the balance, " + ValueText(kBalance, check.value) +
            ", which covers " + std::to_string(kAmount) + " (" + StepName(cause.First(kChecks)) +
            "), and leaves the lock; " + other + " checks too and finds " +
            ValueText(kBalance, events[cause.First(kOtherChecks)].value) + " (" +
            StepName(cause.First(kOtherChecks)) + "), and takes its " + std::to_string(kAmount) +
            ", leaving " + ValueText(kBalance, otherTakes.value) + " (" +
            StepName(cause.First(kOtherTakes)) + "); then " + name +
            ", whose check no longer holds, takes its " + std::to_string(kAmount) +
            " all the same: " + ValueText(kBalance, anyway.value) + " (" +
            StepName(cause.First(kTakesAnyway)) +
            "). Each read and write held the lock, but the check and the taking were two "
            "sections, and the other withdrawal came between them.";
    }
    std::string_view RoleName(int role) const override
    {
        switch (role) {
        case kChecks:
            return "checks";
        case kOtherChecks:
            return "checks too";
        case kOtherTakes:
            return "takes first";
        case kTakesAnyway:
            return "takes anyway";
        }
        // A role outside the four gets an empty name.
        return {};
    }
    std::vector<std::size_t> WhereShown(const Outcome& traced, const Cause& cause) const override
    {
        // The insertion that prints the balance below zero.
        const ThreadId thread = traced.events[cause.First(kTakesAnyway)].thread;
        // From the negative write on, looks for the first insertion by the same thread whose text
        // begins with a minus sign; if there is none, nothing is shown.
        for (std::size_t i = cause.First(kTakesAnyway); i < traced.events.size(); ++i) {
            const Event& event = traced.events[i];
            if (event.thread == thread && event.kind == Event::Insert &&
                InsertedText(traced, event).starts_with("-"))
                return {i};
        }
        return {};
    }

private:
    std::string MarkLine(std::string_view line) const override
    {
        // A minus sign anywhere after the word Kontostand marks the line, such as a negative
        // number printed after that word.
        const auto balance = line.find("Kontostand");
        if (balance != std::string_view::npos && line.find('-', balance) != std::string_view::npos)
            return "below zero";
        return {};
    }
};

}  // namespace

const Lesson& TheLesson()
{
    // A function-local static: built on first use and shared by every caller.
    static const WithdrawalsLesson lesson;
    return lesson;
}

}  // namespace racelab::withdrawals_lesson
