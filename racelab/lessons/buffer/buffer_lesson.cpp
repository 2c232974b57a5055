/*
 * Sets up the buffer lesson: a producer and two consumers share a slot that holds one item, and
 * the lesson explores their schedules. For each run, an Observer watches consumer writes. It flags
 * a take of 0 from the slot and any item taken twice, and it marks a deadlocked run as all asleep.
 * FindCauses searches a traced run's events for a stolen wakeup, consumers gone, or a lost wakeup
 * from FindLostWakeup. It records the step indices with their roles in a Cause. TellCause,
 * RoleName and WhereShown turn that Cause into words and point to places in the output.
 */
#include "lessons/buffer/buffer_lesson.h"

#include <array>
#include <set>

#include "causes/deadlock.h"
#include "causes/words.h"
#include "lessons/buffer/variants.h"
#include "lessons/explored_lesson.h"
#include "slot.h"

// The text of slot.h; Sources pairs it with that name.
extern const char* const kSlotSource;

namespace racelab::buffer_lesson {

namespace {

// Listed in the same order as the rows that Table returns.
enum Damage : int { kEmptyTaken = 0, kAllAsleep = 1 };

// How an item came to be taken from the empty slot: a consumer woke for an
// item that the other consumer took first, and did not look again. How
// all came to sleep: a notify woke a thread that could not go on; or the
// consumers ended, some of their takes from the empty slot, and left the
// producer asleep before a full slot.
enum Mechanism : int { kStolenWakeup = 0, kWrongThreadWoken = 1, kConsumersGone = 2 };

enum Role : int {
    kSleeps = 0,       // a consumer finds the slot empty and sleeps
    kFills = 1,        // the producer puts an item into the slot
    kWakes = 2,        // and notifies the sleeper
    kTakesFirst = 3,   // the other consumer takes that item
    kTakesEmpty = 4,   // the sleeper wakes and takes from the empty slot
    kNeverWoken = 5,   // a thread asleep that the notify should have woken
    kWakesWrong = 6,   // the notify that woke a thread that cannot go on
    kSleepsAgain = 7,  // that thread, asleep again
};

// Matches the first row of kThreads, so the two consumers are threads 1 and 2.
constexpr ThreadId kProducer = 0;

// Each thread's lower-case letter, capital and digit are the keys that kKeysHelp describes.
constexpr std::array<ThreadInfo, 3> kThreads{{{"producer", 'p', 'P', '1', "the producer"},
                                              {"consumer-a", 'a', 'A', '2', "consumer A"},
                                              {"consumer-b", 'b', 'B', '3', "consumer B"}}};

constexpr std::array<std::string_view, 5> kKeysHelp{
    "p, a, b  the producer, consumer-a or consumer-b takes one step: one read or",
    "         write of the slot, one lock, one wait or notify, or one insertion into",
    "         the output",
    "P, A, B  it goes on up to and with its next insertion",
    "1, 2, 3  it goes on to its end (or to a lock or a wait)",
};

constexpr std::array<int, 2> kChallenges{kEmptyTaken, kAllAsleep};

const LessonWords kWords{
    .steps = "A step is one read or write of the slot, one lock taken, one wait, one notify or "
             "one insertion into the stream; a preemption switches to another thread while the "
             "running one could go on.",
    .invariant = "no item was taken twice",
    .broken = "an item was taken twice",
    .variant = "a way to wait",
    .variants = "the ways to wait",
    .outputSize = "about 230 bytes",
    .printsSuchAs = "Erzeuger: legt 1 ins Fach",
    .isReferenceOutput = "it is one of the outputs that warte prints",
    .asReference = "as warte prints",
    .referenceAllows = "warte prints",
    .referenceForbids = "warte's way to wait forbids",
    .noneShows = "Waiting as warte does, no schedule at all shows any of these",
    .rulesOut = "only checking again after each wait, on a condition for each thing waited for, "
                "rules it out",
    .tableIntro = "How must a thread wait? Each variant of the producer and consumers, explored: "
                  "every schedule there is.",
    .sameAsFirstRow = "the two ways wait alike here",
    .brokenInTable = "an item was taken twice",
    .outputLegend = "output so far (each thread's text in its colour):",
    .cellsAtEnd = "the slot at the end",
    .writes = "writes the slot",
    .keysHelp = kKeysHelp,
};

std::vector<DamageKind> Table()
{
    return {{"an item taken from the empty slot", "empty", "taken from the empty slot",
             "empty-slot", "#d32f2f", "taken from the empty slot",
             "take from the empty slot: wake a consumer for an item that the other takes first"},
            {"all asleep, none left to wake another", "asleep", "all asleep", "all-asleep",
             "#7b3fb5", "asleep for ever",
             "put them all to sleep: wake a thread that cannot go on, and let the one that could "
             "sleep on"}};
}

// An item taken from the empty slot, all asleep, and an item taken twice.
class Observer final : public CopyableObserver<Observer> {
public:
    void Start() override
    {
        emptyTaken_ = false;
        twice_ = false;
        taken_.clear();
    }
    void Step(const StepSeen& step) override
    {
        // Only a consumer's write to the slot counts as a take; previous is the slot's value
        // before that write.
        if (step.kind != Event::Write || step.thread == kProducer)
            return;
        // A value of 0 counts as an empty slot, so a take that finds 0 is a take from the empty
        // slot. Any other value goes into taken_, and a failed insert means the same item was
        // taken twice: taking 5, then 5 again.
        if (step.previous == 0)
            emptyTaken_ = true;
        else if (!taken_.insert(step.previous).second)
            twice_ = true;
    }
    void End(Outcome& outcome) override
    {
        if (emptyTaken_)
            outcome.damage.Add(kEmptyTaken);
        // A deadlock in the run counts as all asleep. The invariant depends only on double takes,
        // not on takes from the empty slot.
        if (!outcome.deadlock.empty())
            outcome.damage.Add(kAllAsleep);
        outcome.invariantHeld = !twice_;
    }

private:
    bool emptyTaken_ = false;
    bool twice_ = false;
    std::set<std::uint32_t> taken_;
};

// Makes a fresh Observer on each call; Observer() below hands out this function.
std::unique_ptr<RunObserver> MakeObserver()
{
    return std::make_unique<Observer>();
}

// An item taken from the empty slot, and the steps that led to it.
std::optional<Cause> StolenWakeup(const Outcome& traced)
{
    // Only the first take from the empty slot is examined. If its chain is incomplete, the search
    // stops there.
    const auto& events = traced.events;
    for (std::size_t empty = 0; empty < events.size(); ++empty) {
        const Event& take = events[empty];
        if (take.kind != Event::Write || take.thread == kProducer || take.previous != 0)
            continue;
        // Back from the take: the other consumer's take, the notify that
        // woke this one and the item put before it, and its wait.
        std::optional<std::size_t> first, wakes, fills, sleeps;
        // Walks backward from the empty take. Each earlier link is sought only after the later one
        // is found: the other consumer's non-empty take, then a notify whose bit mask has this
        // consumer's bit, then a producer write, then this consumer's wait. For example, a wait at
        // 4, a fill at 6, a notify at 7, the other consumer's take at 9 and the empty take at 11
        // give steps {4, 6, 7, 9, 11}.
        for (std::size_t i = empty; i-- > 0;) {
            const Event& event = events[i];
            if (!first && event.kind == Event::Write && event.thread != kProducer &&
                event.thread != take.thread && event.previous != 0)
                first = i;
            else if (first && !wakes && event.kind == Event::Notify &&
                     (event.value & (1u << take.thread)) != 0)
                wakes = i;
            else if (wakes && !fills && event.kind == Event::Write && event.thread == kProducer)
                fills = i;
            else if (fills && event.kind == Event::Wait && event.thread == take.thread) {
                sleeps = i;
                break;
            }
        }
        if (!sleeps)
            return std::nullopt;
        Cause cause;
        cause.damage = kEmptyTaken;
        cause.mechanism = kStolenWakeup;
        cause.steps = {*sleeps, *fills, *wakes, *first, empty};
        cause.roles = {kSleeps, kFills, kWakes, kTakesFirst, kTakesEmpty};
        return cause;
    }
    return std::nullopt;
}

// The producer asleep for good with both consumers ended, and the takes
// from the empty slot that ended them early.
std::optional<Cause> ConsumersGone(const Outcome& traced)
{
    // Applies only when the producer is the single deadlocked thread and it is asleep.
    if (traced.deadlock.size() != 1 || traced.deadlock.front().thread != kProducer ||
        !traced.deadlock.front().asleep)
        return std::nullopt;
    const auto& events = traced.events;
    Cause cause;
    cause.damage = kAllAsleep;
    cause.mechanism = kConsumersGone;
    // The producer's last wait comes first, as the one never woken; every consumer take from the
    // empty slot follows in run order.
    for (std::size_t i = events.size(); i-- > 0;) {
        if (events[i].thread == kProducer && events[i].kind == Event::Wait) {
            cause.steps.push_back(i);
            cause.roles.push_back(kNeverWoken);
            break;
        }
    }
    for (std::size_t i = 0; i < events.size(); ++i) {
        const Event& event = events[i];
        if (event.kind == Event::Write && event.thread != kProducer && event.previous == 0) {
            cause.steps.push_back(i);
            cause.roles.push_back(kTakesEmpty);
        }
    }
    // Requires both the producer's wait and at least one empty take.
    if (cause.roles.empty() || cause.roles.front() != kNeverWoken || cause.steps.size() < 2)
        return std::nullopt;
    return cause;
}

class BufferLesson final : public ExploredLesson {
public:
    std::string_view Name() const override { return "buffer"; }
    std::string_view Teaches() const override
    {
        return "a producer and two consumers wait on conditions for a slot of one: a consumer "
               "that checks with if takes from the empty slot, one condition for all can leave "
               "every thread asleep; checking again with while, on a condition for each thing "
               "waited for, does neither";
    }
    std::span<const ThreadInfo> Threads() const override { return kThreads; }
    std::span<const CellInfo> Cells() const override
    {
        static const std::array<CellInfo, 1> cells{{{"slot", 0, false}}};
        return cells;
    }
    std::string_view CellsTitle() const override { return "the slot"; }
    std::string LockName(int) const override { return "the slot's lock"; }
    // The condition index comes from a wait or notify event. Any index other than kFilled and
    // kEmptied is named the one condition.
    std::string ConditionName(int condition) const override
    {
        switch (condition) {
        case kFilled:
            return "\"filled\"";
        case kEmptied:
            return "\"emptied\"";
        default:
            return "the one condition";
        }
    }
    std::span<const Variant> Variants() const override { return buffer_lesson::Variants(); }
    const Variant& Reference() const override { return *FindVariant("while"); }
    std::span<const DamageKind> Kinds() const override
    {
        static const std::vector<DamageKind> kinds = Table();
        return kinds;
    }
    std::span<const int> ChallengeOrder() const override { return kChallenges; }
    std::span<const SourceFile> Sources() const override
    {
        static const std::array<SourceFile, 1> sources{{{"slot.h", kSlotSource}}};
        return sources;
    }
    const LessonWords& Words() const override { return kWords; }
    Epilogue ProgramEnd() const override { return &PrintEnd; }

    std::unique_ptr<RunObserver> (*Observer() const)() override { return &MakeObserver; }

    // Returns at most one stolen wakeup and at most one all-asleep cause. The lost wakeup is
    // sought only when consumers gone is not found.
    std::vector<Cause> FindCauses(const Variant&, const Outcome& traced) const override
    {
        std::vector<Cause> causes;
        if (auto stolen = StolenWakeup(traced))
            causes.push_back(std::move(*stolen));
        if (auto gone = ConsumersGone(traced))
            causes.push_back(std::move(*gone));
        else if (const auto lost = FindLostWakeup(traced)) {
            Cause cause;
            cause.damage = kAllAsleep;
            cause.mechanism = kWrongThreadWoken;
            cause.steps = {lost->fellAsleep, lost->notify, lost->sleepsAgain};
            cause.roles = {kNeverWoken, kWakesWrong, kSleepsAgain};
            causes.push_back(std::move(cause));
        }
        return causes;
    }

    std::string TellCause(const Outcome& traced, const Cause& cause) const override
    {
        const auto& events = traced.events;
        // Each role is told by the thread and step of its first step in the cause.
        const auto who = [&](int role) { return Called(events[cause.First(role)].thread); };
        const auto at = [&](int role) { return " (" + StepName(cause.First(role)) + ")"; };
        if (cause.mechanism == kStolenWakeup) {
            // The item is the value of the producer's fill, and the same number names the item
            // that the other consumer takes.
            const std::string item = std::to_string(events[cause.First(kFills)].value);
            return who(kSleeps) + " finds the slot empty and sleeps on " +
                ConditionName(events[cause.First(kSleeps)].index) + at(kSleeps) + "; " +
                who(kFills) + " puts " + item + " into the slot" + at(kFills) + " and notifies " +
                ConditionName(events[cause.First(kWakes)].index) + at(kWakes) + ", which wakes " +
                who(kSleeps) + "; but before it runs again, " + who(kTakesFirst) + " takes the " +
                item + at(kTakesFirst) + ", and " + who(kSleeps) +
                ", which checked with if before it slept, does not look again: it takes from the "
                "empty slot" +
                at(kTakesEmpty) + ".";
        }
        if (cause.mechanism == kConsumersGone) {
            std::vector<std::string> empties;
            for (const std::size_t step : cause.All(kTakesEmpty))
                empties.push_back(StepName(step));
            return who(kNeverWoken) + " sleeps on " +
                ConditionName(events[cause.First(kNeverWoken)].index) + at(kNeverWoken) +
                " until a consumer empties the slot; but both consumers have ended: each took " +
                std::to_string(kItemsEach) + " items, and " + std::to_string(empties.size()) +
                " of their takes came from the empty slot (" + Joined(empties, ", ") +
                "), so no consumer is left to take the item in the slot or to notify the "
                "producer.";
        }
        // Reached only for kWrongThreadWoken, the one mechanism left.
        return who(kNeverWoken) + " sleeps on " +
            ConditionName(events[cause.First(kNeverWoken)].index) + at(kNeverWoken) + "; " +
            who(kWakesWrong) + " notifies it" + at(kWakesWrong) + ", and that wakes " +
            who(kSleepsAgain) + ", not " + who(kNeverWoken) + "; " + who(kSleepsAgain) +
            " finds nothing it can do and sleeps again" + at(kSleepsAgain) + ", while " +
            who(kNeverWoken) +
            ", which could have gone on, is never woken: the one notify went to a thread that "
            "waits for something else.";
    }
    std::string_view RoleName(int role) const override
    {
        switch (role) {
        case kSleeps:
            return "sleeps";
        case kFills:
            return "fills the slot";
        case kWakes:
            return "wakes it";
        case kTakesFirst:
            return "takes it first";
        case kTakesEmpty:
            return "takes from empty";
        case kNeverWoken:
            return "never woken";
        case kWakesWrong:
            return "wakes the wrong one";
        case kSleepsAgain:
            return "sleeps again";
        }
        return {};
    }
    // Only a stolen wakeup has a printed mark.
    std::vector<std::size_t> WhereShown(const Outcome& traced, const Cause& cause) const override
    {
        if (cause.mechanism != kStolenWakeup)
            return {};
        // The insertion that prints the 0 taken from the empty slot.
        const std::size_t take = cause.First(kTakesEmpty);
        // Scans from the empty take onward for that consumer's first insertion whose text is "0".
        for (std::size_t i = take; i < traced.events.size(); ++i) {
            const Event& event = traced.events[i];
            if (event.thread == traced.events[take].thread && event.kind == Event::Insert &&
                InsertedText(traced, event) == "0")
                return {i};
        }
        return {};
    }

private:
    // Labels an output line by a fixed ending or beginning; an empty string leaves it unmarked.
    std::string MarkLine(std::string_view line) const override
    {
        if (line.ends_with("nimmt 0"))
            return "taken from the empty slot";
        if (line.starts_with("Haenger"))
            return "all asleep";
        if (line.starts_with("Im Fach geblieben"))
            return "an item never taken";
        return {};
    }
};

}  // namespace

const Lesson& TheLesson()
{
    // One instance, built on first call and returned by every later call.
    static const BufferLesson lesson;
    return lesson;
}

}  // namespace racelab::buffer_lesson
