// Checks every cause that racelab names against the run itself, with code
// of its own: the steps a cause names are in the trace, by the workers and
// on the elements it says, in the order it says, with the values it says;
// and for the damage done to the array, undoing the cause (moving the other
// worker's steps out of the stretch the cause names) undoes that damage, in
// a replay that took exactly the moved steps and ran to the end. With
// locks, a worker may not be able to take a moved step; such a replay
// counts for nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "array_placements.h"
#include "exploration.h"
#include "lessons/array/causes.h"
#include "schedules.h"
#include "search/explorer.h"
#include "shared_array.h"

namespace {

using namespace racelab;
using namespace racelab::array_lesson;

Outcome Traced(const Variant& placement, const Schedule& schedule)
{
    Execution execution(ArrayLesson().SetupOf(placement));
    Outcome outcome;
    RunOptions options;
    options.trace = true;
    execution.Run(schedule, options, outcome);
    return outcome;
}

// Who took each step of the run.
std::vector<Worker> WorkersOf(const Outcome& traced)
{
    std::vector<Worker> workers;
    for (const Event& event : traced.events)
        workers.push_back(event.thread);
    return workers;
}

// The run that takes the steps of these workers, one after another, if it
// can: none where a worker named had ended or had to wait for a lock, or
// where the workers had steps left after the last.
std::optional<Outcome> Followed(const Variant& placement, const std::vector<Worker>& workers)
{
    Execution execution(ArrayLesson().SetupOf(placement));
    Outcome outcome;
    FollowChoices scheduler(workers);
    RunOptions options;
    options.trace = true;
    execution.Run(scheduler, options, outcome);
    if (outcome.invalidChoice || outcome.stopped || WorkersOf(outcome) != workers)
        return std::nullopt;
    return outcome;
}

// The run with the steps of `mover` strictly between `from` and `to` taken
// out and put right after step `to`, or, with `before`, right before `from`.
std::vector<Worker> Moved(const std::vector<Worker>& workers, std::size_t from, std::size_t to,
                          bool before)
{
    const Worker mover = workers[from] == kSort ? kMultiply : kSort;
    std::vector<Worker> moved;
    std::vector<Worker> kept;
    for (std::size_t i = from + 1; i < to; ++i)
        (workers[i] == mover ? moved : kept).push_back(workers[i]);
    std::vector<Worker> result(workers.begin(),
                               workers.begin() + static_cast<std::ptrdiff_t>(from));
    if (before)
        result.insert(result.end(), moved.begin(), moved.end());
    result.push_back(workers[from]);
    result.insert(result.end(), kept.begin(), kept.end());
    result.push_back(workers[to]);
    if (!before)
        result.insert(result.end(), moved.begin(), moved.end());
    result.insert(result.end(), workers.begin() + static_cast<std::ptrdiff_t>(to) + 1,
                  workers.end());
    return result;
}

// The stretch of a lost update to undo: from the first of the writer's
// reads of the element that come one after another up to the cause's read,
// to the last of its writes to it that come one after another from the
// cause's write. A swap reads and writes an element twice when it stays in
// place, and each write carries one of the reads.
std::pair<std::size_t, std::size_t> Stretch(const Outcome& traced, std::size_t read,
                                            std::size_t write)
{
    const auto& events = traced.events;
    const Worker writer = events[write].thread;
    const int cell = events[write].index;
    const auto same = [&](std::size_t i, Event::Kind kind) {
        return events[i].kind == kind && events[i].index == cell;
    };
    std::size_t from = read;
    for (std::size_t i = read; i-- > 0;) {
        if (events[i].thread != writer)
            continue;
        if (!same(i, Event::Read))
            break;
        from = i;
    }
    std::size_t to = write;
    for (std::size_t i = write + 1; i < events.size(); ++i) {
        if (events[i].thread != writer)
            continue;
        if (!same(i, Event::Write))
            break;
        to = i;
    }
    return {from, to};
}

// The values of a whole line of the output that begins with the prefix.
std::vector<std::uint64_t> LineValues(const std::string& output, const std::string& prefix)
{
    std::vector<std::uint64_t> values;
    const std::size_t begin = output.find(prefix);
    if (begin == std::string::npos)
        return values;
    const std::size_t end = output.find("\r\n", begin);
    std::string line = output.substr(begin + prefix.size(), end - begin - prefix.size());
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && line[at] == ' ')
            ++at;
        std::size_t digits = at;
        while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9')
            ++digits;
        if (digits == at)
            return {};
        values.push_back(std::stoull(line.substr(at, digits - at)));
        at = digits;
    }
    return values;
}

// The index of the initial value that a value is, doubled 0 or more times.
int Lineage(std::uint32_t value)
{
    for (std::size_t k = 0; k < kInitialValues.size(); ++k)
        for (std::uint32_t v = kInitialValues[k], d = 0; d <= 100; ++d, v *= 2u)
            if (v == value)
                return static_cast<int>(k);
    return -1;
}

bool Present(const Outcome& outcome, int lineage)
{
    return std::any_of(outcome.values.begin(), outcome.values.end(),
                       [&](std::uint32_t value) { return Lineage(value) == lineage; });
}

// Where each value in the array came from, followed step by step: the ten
// initial values are values 0 to 9, and each doubling makes a new one, the
// child of the value that the multiply worker read last; a write of the
// sort's swap puts back a value it read, its second read first.
struct Values {
    std::vector<int> parent;              // -1 for an initial value
    std::vector<int> overwritten;         // for each step, what a write wrote over
    std::array<int, kArraySize> cells{};  // at the end
};

Values Follow(const Outcome& run)
{
    Values values;
    values.parent.assign(kArraySize, -1);
    values.overwritten.assign(run.events.size(), -1);
    for (std::size_t k = 0; k < kArraySize; ++k)
        values.cells[k] = static_cast<int>(k);
    std::array<std::array<int, 2>, 2> lastReads{{{-1, -1}, {-1, -1}}};
    std::array<int, 2> writesSince{};
    for (std::size_t i = 0; i < run.events.size(); ++i) {
        const Event& event = run.events[i];
        auto& reads = lastReads[event.thread];
        if (event.kind == Event::Read) {
            reads = {reads[1], values.cells[event.index]};
            writesSince[event.thread] = 0;
        } else if (event.kind == Event::Write) {
            int value = reads[1];
            if (event.thread == kMultiply) {
                value = static_cast<int>(values.parent.size());
                values.parent.push_back(reads[1]);
            } else if (writesSince[event.thread]++ > 0) {
                value = reads[0];
            }
            values.overwritten[i] = values.cells[event.index];
            values.cells[event.index] = value;
        }
    }
    return values;
}

// Which of the multiply worker's doublings, counted from 0, made the value
// that step `at` overwrote.
std::size_t DoublingNumber(const Outcome& traced, std::size_t at)
{
    return static_cast<std::size_t>(Follow(traced).overwritten[at]) - kArraySize;
}

// Whether the doubling's value, or a value doubled from it, stands in the
// array at the end of the run.
bool Survives(const Outcome& run, std::size_t number)
{
    const Values values = Follow(run);
    const int made = static_cast<int>(kArraySize + number);
    if (made >= static_cast<int>(values.parent.size()))
        return false;
    for (int value : values.cells)
        for (; value >= 0; value = values.parent[static_cast<std::size_t>(value)])
            if (value == made)
                return true;
    return false;
}

const char* Name(Mechanism mechanism)
{
    return std::array{"line between lines",   "line inside line",       "printed during doublings",
                      "doubled after placed", "changed after compared", "doubled during pass",
                      "lost update"}[static_cast<std::size_t>(mechanism)];
}

// Whether the text of a step is the given one.
bool Inserts(const Outcome& traced, std::size_t step, const std::string& text)
{
    const Event& event = traced.events[step];
    return event.kind == Event::Insert &&
        traced.output.compare(event.textBegin, event.textEnd - event.textBegin, text) == 0;
}

bool Reads(const Outcome& traced, std::size_t step, Worker worker)
{
    return traced.events[step].kind == Event::Read && traced.events[step].thread == worker;
}

bool Writes(const Outcome& traced, std::size_t step, Worker worker, int cell)
{
    const Event& event = traced.events[step];
    return event.kind == Event::Write && event.thread == worker && event.index == cell;
}

// The text that one worker inserted, without the other's.
std::string OwnText(const Outcome& traced, Worker worker)
{
    std::string text;
    for (const Event& event : traced.events)
        if (event.thread == worker && event.kind == Event::Insert)
            text += traced.output.substr(event.textBegin, event.textEnd - event.textBegin);
    return text;
}

// Whether the sorted line holds its values at `position` and the next in order.
bool InOrder(const Outcome& outcome, int position)
{
    const auto values = LineValues(OwnText(outcome, kSort), "Sortiertes Array: ");
    return values.size() == kArraySize &&
        values[static_cast<std::size_t>(position)] <=
        values[static_cast<std::size_t>(position) + 1];
}

// Where the moved steps go: after the stretch, before it, or either.
enum class Side { After, Before, Either };

// The runs with steps moved that the checks replayed, and of those, the
// ones that could not be taken as moved.
struct Replays {
    std::size_t made = 0;
    std::size_t blocked = 0;
};

// Whether moving the other worker's steps out of the stretch from `from`
// to `to` undoes the damage: some replay that took exactly the moved steps
// and ran to its end has `undone`.
template <class Undone>
bool UndoneBy(const Variant& placement, const std::vector<Worker>& workers, std::size_t from,
              std::size_t to, Side side, Replays& replays, const Undone& undone)
{
    bool undoes = false;
    for (const bool before : {false, true}) {
        if (side != Side::Either && before != (side == Side::Before))
            continue;
        const auto replay = Followed(placement, Moved(workers, from, to, before));
        ++replays.made;
        replays.blocked += replay ? 0 : 1;
        undoes = undoes || (replay && undone(*replay));
    }
    return undoes;
}

// Whether moving the other worker's steps out of the stretch of a lost
// update, to `side`, undoes the damage it did: the lost value stays, the
// lost doubling survives, or the sorted line is in order at the cause's
// position.
bool LostUpdateUndone(const Variant& placement, const Outcome& traced, const Cause& cause,
                      Side side, Replays& replays)
{
    const auto& s = cause.steps;
    const auto stretch = Stretch(traced, s[0], s[3]);
    const auto undoneBy = [&](const auto& undone) {
        return UndoneBy(placement, WorkersOf(traced), stretch.first, stretch.second, side, replays,
                        undone);
    };
    switch (DamageOf(cause)) {
    case Damage::ValueLost: {
        const int lineage = Lineage(traced.events[s[3]].previous);
        return undoneBy([&](const Outcome& run) { return Present(run, lineage); });
    }
    case Damage::DoublingLost: {
        const std::size_t number = DoublingNumber(traced, s[3]);
        return undoneBy([&](const Outcome& run) { return Survives(run, number); });
    }
    default:
        return undoneBy([&](const Outcome& run) { return InOrder(run, cause.position); });
    }
}

void CheckCause(const Variant& placement, const Outcome& traced, const Cause& cause,
                Replays& replays)
{
    SCOPED_TRACE(Name(MechanismOf(cause)));
    const auto& s = cause.steps;
    for (const std::size_t step : s)
        ASSERT_LT(step, traced.events.size());
    const auto workers = WorkersOf(traced);
    const auto& events = traced.events;
    const auto undoneBy = [&](std::size_t from, std::size_t to, Side side, const auto& undone) {
        return UndoneBy(placement, workers, from, to, side, replays, undone);
    };

    switch (MechanismOf(cause)) {
    case Mechanism::LineBetweenLines:
        ASSERT_EQ(s.size(), 3u);
        EXPECT_TRUE(Inserts(traced, s[0], "Unsortiertes Array: "));
        EXPECT_TRUE(Inserts(traced, s[1], "Array (Multiply): "));
        EXPECT_TRUE(Inserts(traced, s[2], "Sortiertes Array: "));
        EXPECT_TRUE(s[0] < s[1] && s[1] < s[2]);
        return;
    case Mechanism::LineInsideLine: {
        ASSERT_EQ(s.size(), 3u);
        EXPECT_NE(events[s[0]].thread, events[s[1]].thread);
        EXPECT_EQ(events[s[0]].thread, events[s[2]].thread);
        EXPECT_TRUE(Inserts(traced, s[2], "\r\n"));
        EXPECT_TRUE(s[0] < s[1] && s[1] < s[2]);
        // No line end of the first worker between its line's start and s[2].
        for (std::size_t i = s[0] + 1; i < s[2]; ++i)
            EXPECT_FALSE(events[i].thread == events[s[0]].thread && Inserts(traced, i, "\r\n"));
        return;
    }
    case Mechanism::PrintedDuringDoublings: {
        ASSERT_EQ(s.size(), 3u);
        const Event& doubled = events[s[0]];
        EXPECT_TRUE(Reads(traced, s[0], kSort));
        EXPECT_NE(doubled.value, kInitialValues[doubled.index]);
        EXPECT_TRUE(Writes(traced, s[1], kMultiply, doubled.index));
        EXPECT_EQ(events[s[1]].value, doubled.value);
        EXPECT_LT(s[1], s[0]);
        EXPECT_TRUE(Reads(traced, s[2], kSort));
        EXPECT_LE(s[2], s[0]);
        // The last doubling came after the early read.
        std::size_t doublings = 0;
        for (std::size_t i = 0; i < s[2]; ++i)
            doublings += events[i].thread == kMultiply && events[i].kind == Event::Write;
        EXPECT_LT(doublings, 100u);
        return;
    }
    case Mechanism::DoubledAfterPlaced: {
        ASSERT_EQ(s.size(), 5u);
        const int cell = cause.position;
        EXPECT_TRUE(Writes(traced, s[0], kSort, cell));
        EXPECT_TRUE(Writes(traced, s[1], kMultiply, cell));
        EXPECT_TRUE(Writes(traced, s[2], kMultiply, cell));
        EXPECT_EQ(events[s[1]].value, events[s[1]].previous * 2u);
        EXPECT_TRUE(Reads(traced, s[3], kSort));
        EXPECT_EQ(events[s[3]].index, cell);
        EXPECT_GT(events[s[3]].value, events[s[4]].value);
        EXPECT_LE(events[s[0]].value, events[s[4]].value) << "the placed value was in order";
        EXPECT_TRUE(s[0] < s[1] && s[1] <= s[2] && s[2] < s[3]);
        // Doubled after the print instead, it prints in order.
        EXPECT_TRUE(undoneBy(s[0], s[4], Side::After,
                             [&](const Outcome& run) { return InOrder(run, cell); }));
        return;
    }
    case Mechanism::ChangedAfterCompared: {
        ASSERT_EQ(s.size(), 7u);
        const int cell = cause.position;
        EXPECT_TRUE(Reads(traced, s[0], kSort));
        EXPECT_TRUE(Reads(traced, s[1], kSort));
        for (const std::size_t doubling : {s[2], s[3]}) {
            EXPECT_EQ(events[doubling].thread, kMultiply);
            EXPECT_TRUE(events[doubling].index == events[s[0]].index ||
                        events[doubling].index == events[s[1]].index);
            EXPECT_GT(doubling, std::min(s[0], s[1]));
        }
        EXPECT_TRUE(Writes(traced, s[4], kSort, cell));
        EXPECT_LT(s[3], s[4]);
        EXPECT_GT(events[s[5]].value, events[s[6]].value);
        // With the pass's reads and swap all before the doublings, or all
        // after them, it places the smaller value there.
        const std::size_t from = std::min(s[0], s[1]);
        EXPECT_TRUE(undoneBy(from, s[4], Side::Either,
                             [&](const Outcome& run) { return InOrder(run, cell); }));
        return;
    }
    case Mechanism::DoubledDuringPass: {
        ASSERT_GE(s.size(), 6u);
        const std::size_t reads = s.size() - 5;
        const int cell = cause.position;
        const std::size_t firstDoubling = s[reads];
        const std::size_t lastDoubling = s[reads + 1];
        const std::size_t placed = s[reads + 2];
        for (std::size_t i = 0; i < reads; ++i) {
            EXPECT_TRUE(Reads(traced, s[i], kSort));
            // Each read element is doubled after the read, before the swap.
            bool doubled = false;
            for (std::size_t k = s[i] + 1; k < placed; ++k)
                doubled = doubled || Writes(traced, k, kMultiply, events[s[i]].index);
            EXPECT_TRUE(doubled) << "step " << s[i] + 1;
        }
        EXPECT_EQ(events[firstDoubling].thread, kMultiply);
        EXPECT_EQ(events[lastDoubling].thread, kMultiply);
        EXPECT_TRUE(Writes(traced, placed, kSort, cell));
        EXPECT_GT(events[s[reads + 3]].value, events[s[reads + 4]].value);
        // The pass began after the sort's last write or insertion before it.
        std::size_t begin = s[0];
        for (std::size_t k = s[0]; k-- > 0;) {
            if (events[k].thread != kSort)
                continue;
            if (events[k].kind != Event::Read)
                break;
            begin = k;
        }
        // With the doublings all before the pass, or all after it, it
        // places the smaller value there.
        const std::size_t end = placed + (events[placed + 1].thread == kSort ? 1 : 0);
        EXPECT_TRUE(undoneBy(begin, end, Side::Either,
                             [&](const Outcome& run) { return InOrder(run, cell); }));
        return;
    }
    case Mechanism::LostUpdate: {
        ASSERT_EQ(s.size(), 4u);
        const Worker writer = events[s[3]].thread;
        const int cell = events[s[3]].index;
        EXPECT_TRUE(Reads(traced, s[0], writer));
        EXPECT_TRUE(Writes(traced, s[1], Other(writer), cell));
        EXPECT_TRUE(Writes(traced, s[2], Other(writer), cell));
        EXPECT_TRUE(s[0] < s[1] && s[1] <= s[2] && s[2] < s[3]);
        if (DamageOf(cause) == Damage::ValueLost) {
            EXPECT_EQ(events[s[2]].value, events[s[3]].previous);
        } else if (DamageOf(cause) != Damage::DoublingLost) {
            ASSERT_EQ(DamageOf(cause), Damage::SortedNotAscending);
        }
        EXPECT_TRUE(LostUpdateUndone(placement, traced, cause, Side::Either, replays))
            << "undone, the value or the doubling stays, or the line is in order there";
        return;
    }
    }
}

// Checks each cause named for the run; with `complete`, also that each
// kind of damage it shows has one. Gives the kinds of damage that the run
// shows.
DamageSet CheckRun(const Variant& placement, const Schedule& schedule, bool complete,
                   Replays& replays)
{
    SCOPED_TRACE(Describe(schedule, ArrayLesson().ThreadNames()));
    const Outcome traced = Traced(placement, schedule);
    const auto causes = ArrayLesson().FindCauses(placement, traced);
    std::set<Damage> told;
    for (const Cause& cause : causes) {
        EXPECT_TRUE(traced.damage.Has(cause.damage));
        EXPECT_TRUE(told.insert(DamageOf(cause)).second) << "one cause for each kind";
        CheckCause(placement, traced, cause, replays);
    }
    for (int kind = 0; complete && kind < kDamageKinds; ++kind) {
        if (traced.damage.Has(static_cast<Damage>(kind))) {
            EXPECT_EQ(told.count(static_cast<Damage>(kind)), 1u)
                << "no cause for " << DamageText(static_cast<Damage>(kind));
        }
    }
    return traced.damage;
}

DamageSet CheckRun(const Variant& placement, const Schedule& schedule, bool complete)
{
    Replays replays;
    return CheckRun(placement, schedule, complete, replays);
}

// Who starts, at random, and `preemptions` preemptions anywhere (two that
// fall on the same step make one).
Schedule RandomSchedule(std::mt19937& random, int preemptions)
{
    const Worker first = random() % 2 == 0 ? kSort : kMultiply;
    std::set<std::uint32_t> steps;
    for (int k = 0; k < preemptions; ++k)
        steps.insert(static_cast<std::uint32_t>(random() % 440));
    return Preempting(first, steps);
}

TEST(CausesTest, EveryScheduleWithOnePreemptionHasTrueCausesForAllItsDamage)
{
    Execution execution(SetupOf("none"));
    Outcome outcome;
    std::vector<Switch> points;
    std::size_t schedules = 0;
    for (const Worker first : {kSort, kMultiply}) {
        points.clear();
        const Schedule root{first, {}};
        ExtendSchedule scheduler(root, true, points);
        execution.Run(scheduler, {}, outcome);
        for (const Switch& point : points) {
            CheckRun(Placement("none"), {first, {point}}, true);
            ++schedules;
        }
    }
    EXPECT_EQ(schedules, 446u);
}

TEST(CausesTest, TheSimplestScheduleOfEachKindHasTrueCauses)
{
    // Every kind shows with one preemption, so the simplest of each has one.
    ExploreOptions options;
    options.maxPreemptions = 1;
    const Explored explored = Explore(SetupOf("none"), options);
    for (std::size_t kind = 0; kind < kDamageKinds; ++kind) {
        const auto& schedule = explored.simplest[kind];
        ASSERT_TRUE(schedule.has_value());
        CheckRun(Placement("none"), *schedule, true);
    }
}

// With two preemptions a kind of damage can have two causes, neither of
// which undoes it alone; then none is named, and what is named is true.
TEST(CausesTest, RandomSchedulesWithTwoPreemptionsHaveTrueCauses)
{
    constexpr int kRuns = LightOrFull(60, 400);
    std::mt19937 random(2026);
    for (int run = 0; run < kRuns; ++run)
        CheckRun(Placement("none"), RandomSchedule(random, 2), false);
}

// With a lock, a step moved out of a stretch may have to wait for the
// lock that the other worker holds there: that undoing cannot be replayed,
// and a cause counts only by an undoing that can. Random runs of each
// placement with a lock, with one or two preemptions, that show damage to
// the array; among their causes are some that can be undone one way only.
TEST(CausesTest, WithLocksCausesAreUndoneByReplaysThatTakeTheMovedSteps)
{
    constexpr int kRuns = LightOrFull(15, 60);
    std::mt19937 random(2027);
    Replays replays;
    for (const Variant& placement : Placements()) {
        if (placement.name == "none")
            continue;
        SCOPED_TRACE(placement.name);
        int damaged = 0;
        for (int run = 0; run < 40 * kRuns && damaged < kRuns; ++run) {
            const int preemptions = 1 + static_cast<int>(random() % 2);
            const DamageSet damage =
                CheckRun(placement, RandomSchedule(random, preemptions), false, replays);
            if (damage.Has(Damage::SortedNotAscending) || damage.Has(Damage::ValueLost) ||
                damage.Has(Damage::DoublingLost))
                ++damaged;
        }
    }
    EXPECT_GT(replays.blocked, 0u);
    EXPECT_LT(replays.blocked, replays.made);
}

// Runs of three preemptions in which the doublings after the swap that
// placed [0] or [1] and before the sorted line printed it, moved before
// that swap, would wait for the lock the swap holds, and moved after the
// print leave the line descending there: no cause may rest on that undoing,
// for the one way cannot be taken and the other does not undo the damage.
// Each run's damage has another cause, undone by a replay.
TEST(CausesTest, WithLocksAnUndoingThatCannotBeTakenCountsForNothing)
{
    const struct {
        const char* placement;
        Schedule schedule;
    } cases[] = {
        {"doubling+swap", Preempting(kMultiply, {119, 200, 240})},
        {"doubling+swap", Preempting(kMultiply, {21, 238, 357})},
        {"doubling+swap", Preempting(kMultiply, {29, 222, 304})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.placement);
        Replays replays;
        const DamageSet damage = CheckRun(Placement(c.placement), c.schedule, true, replays);
        EXPECT_TRUE(damage.Has(Damage::SortedNotAscending));
        EXPECT_GT(replays.blocked, 0u) << "its cause can be undone one way only";
    }
}

// A lost update may be undone one way only: the other worker's steps moved
// out of its stretch to before it undo the damage and moved to after it do
// not, or the other way round. In each run here the damage has such a
// cause, and it is named all the same.
TEST(CausesTest, ACauseUndoneOneWayOnlyIsNamed)
{
    const struct {
        Schedule schedule;
        Damage damage;
        Side undoes;
    } cases[] = {
        {Preempting(kMultiply, {197, 377}), Damage::SortedNotAscending, Side::After},
        {Preempting(kSort, {75, 198}), Damage::DoublingLost, Side::After},
        {Preempting(kSort, {75, 238, 368}), Damage::SortedNotAscending, Side::Before},
        {Preempting(kSort, {77, 260, 436}), Damage::DoublingLost, Side::Before},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Describe(c.schedule, ArrayLesson().ThreadNames()));
        const Outcome traced = Traced(Placement("none"), c.schedule);
        ASSERT_TRUE(traced.damage.Has(c.damage));
        const auto causes = ArrayLesson().FindCauses(Placement("none"), traced);
        const Cause* cause = CauseOf(causes, c.damage);
        ASSERT_NE(cause, nullptr) << "no cause for " << DamageText(c.damage);
        ASSERT_EQ(MechanismOf(*cause), Mechanism::LostUpdate);
        Replays replays;
        EXPECT_TRUE(LostUpdateUndone(Placement("none"), traced, *cause, c.undoes, replays));
        EXPECT_FALSE(LostUpdateUndone(Placement("none"), traced, *cause,
                                      c.undoes == Side::After ? Side::Before : Side::After,
                                      replays));
    }
}

}  // namespace
