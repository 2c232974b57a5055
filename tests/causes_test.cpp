// Checks every cause that racelab names against the run itself, with code
// of its own: the steps a cause names are in the trace, by the workers and
// on the elements it says, in the order it says, with the values it says;
// and for the damage done to the array, undoing the cause (moving the other
// worker's steps out of the stretch the cause names) undoes that damage.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "causes/causes.h"
#include "execution/bodies.h"
#include "search/explorer.h"
#include "shared_array.h"

namespace {

using namespace racelab;

Outcome Traced(const Schedule& schedule)
{
    Execution execution(UnguardedBodies());
    Outcome outcome;
    RunOptions options;
    options.trace = true;
    execution.Run(schedule, options, outcome);
    return outcome;
}

Outcome Followed(const std::vector<Worker>& workers)
{
    Execution execution(UnguardedBodies());
    Outcome outcome;
    RunOptions options;
    options.choices = &workers;
    options.trace = true;
    execution.Run({}, options, outcome);
    return outcome;
}

// Who took each step of the run.
std::vector<Worker> WorkersOf(const Outcome& traced)
{
    std::vector<Worker> workers;
    for (const Event& event : traced.events)
        workers.push_back(event.worker);
    return workers;
}

// The run with the steps of `mover` strictly between `from` and `to` taken
// out and put right after step `to`, or, with `before`, right before `from`.
std::vector<Worker> Moved(const std::vector<Worker>& workers, std::size_t from, std::size_t to,
                          bool before)
{
    const Worker mover = workers[from] == Worker::Sort ? Worker::Multiply : Worker::Sort;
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
    const Worker writer = events[write].worker;
    const int cell = events[write].index;
    const auto same = [&](std::size_t i, Event::Kind kind) {
        return events[i].kind == kind && events[i].index == cell;
    };
    std::size_t from = read;
    for (std::size_t i = read; i-- > 0;) {
        if (events[i].worker != writer)
            continue;
        if (!same(i, Event::Read))
            break;
        from = i;
    }
    std::size_t to = write;
    for (std::size_t i = write + 1; i < events.size(); ++i) {
        if (events[i].worker != writer)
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

// Which of the multiply worker's doublings, counted from 0, made the value
// that step `at` overwrote.
std::size_t DoublingNumber(const Outcome& traced, std::size_t at)
{
    std::size_t number = 0;
    for (const Event& event : traced.events) {
        if (event.worker != Worker::Multiply || event.kind != Event::Write)
            continue;
        if (event.instance == traced.events[at].overwritten)
            return number;
        ++number;
    }
    return number;
}

// Whether the doubling's value, or a value doubled from it, stands in the
// array at the end of the run.
bool Survives(const Outcome& run, std::size_t number)
{
    std::vector<std::int16_t> made;  // the instance each doubling made
    std::array<std::int16_t, kArraySize> cells{};
    for (std::size_t k = 0; k < kArraySize; ++k)
        cells[k] = static_cast<std::int16_t>(k);
    for (const Event& event : run.events) {
        if (event.kind != Event::Write)
            continue;
        cells[event.index] = event.instance;
        if (event.worker == Worker::Multiply)
            made.push_back(event.instance);
    }
    if (number >= made.size())
        return false;
    for (std::int16_t instance : cells)
        for (; instance >= 0; instance = run.instances[static_cast<std::size_t>(instance)].parent)
            if (instance == made[number])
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
    return traced.events[step].kind == Event::Read && traced.events[step].worker == worker;
}

bool Writes(const Outcome& traced, std::size_t step, Worker worker, int cell)
{
    const Event& event = traced.events[step];
    return event.kind == Event::Write && event.worker == worker && event.index == cell;
}

// The text that one worker inserted, without the other's.
std::string OwnText(const Outcome& traced, Worker worker)
{
    std::string text;
    for (const Event& event : traced.events)
        if (event.worker == worker && event.kind == Event::Insert)
            text += traced.output.substr(event.textBegin, event.textEnd - event.textBegin);
    return text;
}

// Whether the sorted line holds its values at `position` and the next in order.
bool InOrder(const Outcome& outcome, int position)
{
    const auto values = LineValues(OwnText(outcome, Worker::Sort), "Sortiertes Array: ");
    return values.size() == kArraySize &&
        values[static_cast<std::size_t>(position)] <=
        values[static_cast<std::size_t>(position) + 1];
}

void CheckCause(const Outcome& traced, const Cause& cause)
{
    SCOPED_TRACE(Name(cause.mechanism));
    const auto& s = cause.steps;
    for (const std::size_t step : s)
        ASSERT_LT(step, traced.events.size());
    const auto workers = WorkersOf(traced);
    const auto& events = traced.events;

    switch (cause.mechanism) {
    case Mechanism::LineBetweenLines:
        ASSERT_EQ(s.size(), 3u);
        EXPECT_TRUE(Inserts(traced, s[0], "Unsortiertes Array: "));
        EXPECT_TRUE(Inserts(traced, s[1], "Array (Multiply): "));
        EXPECT_TRUE(Inserts(traced, s[2], "Sortiertes Array: "));
        EXPECT_TRUE(s[0] < s[1] && s[1] < s[2]);
        return;
    case Mechanism::LineInsideLine: {
        ASSERT_EQ(s.size(), 3u);
        EXPECT_NE(events[s[0]].worker, events[s[1]].worker);
        EXPECT_EQ(events[s[0]].worker, events[s[2]].worker);
        EXPECT_TRUE(Inserts(traced, s[2], "\r\n"));
        EXPECT_TRUE(s[0] < s[1] && s[1] < s[2]);
        // No line end of the first worker between its line's start and s[2].
        for (std::size_t i = s[0] + 1; i < s[2]; ++i)
            EXPECT_FALSE(events[i].worker == events[s[0]].worker && Inserts(traced, i, "\r\n"));
        return;
    }
    case Mechanism::PrintedDuringDoublings: {
        ASSERT_EQ(s.size(), 3u);
        const Event& doubled = events[s[0]];
        EXPECT_TRUE(Reads(traced, s[0], Worker::Sort));
        EXPECT_NE(doubled.value, kInitialValues[doubled.index]);
        EXPECT_TRUE(Writes(traced, s[1], Worker::Multiply, doubled.index));
        EXPECT_EQ(events[s[1]].value, doubled.value);
        EXPECT_LT(s[1], s[0]);
        EXPECT_TRUE(Reads(traced, s[2], Worker::Sort));
        EXPECT_LE(s[2], s[0]);
        // The last doubling came after the early read.
        std::size_t doublings = 0;
        for (std::size_t i = 0; i < s[2]; ++i)
            doublings += events[i].worker == Worker::Multiply && events[i].kind == Event::Write;
        EXPECT_LT(doublings, 100u);
        return;
    }
    case Mechanism::DoubledAfterPlaced: {
        ASSERT_EQ(s.size(), 5u);
        const int cell = cause.position;
        EXPECT_TRUE(Writes(traced, s[0], Worker::Sort, cell));
        EXPECT_TRUE(Writes(traced, s[1], Worker::Multiply, cell));
        EXPECT_TRUE(Writes(traced, s[2], Worker::Multiply, cell));
        EXPECT_EQ(events[s[1]].value, events[s[1]].previous * 2u);
        EXPECT_TRUE(Reads(traced, s[3], Worker::Sort));
        EXPECT_EQ(events[s[3]].index, cell);
        EXPECT_GT(events[s[3]].value, events[s[4]].value);
        EXPECT_LE(events[s[0]].value, events[s[4]].value) << "the placed value was in order";
        EXPECT_TRUE(s[0] < s[1] && s[1] <= s[2] && s[2] < s[3]);
        // Doubled after the print instead, it prints in order.
        EXPECT_TRUE(InOrder(Followed(Moved(workers, s[0], s[4], false)), cell));
        return;
    }
    case Mechanism::ChangedAfterCompared: {
        ASSERT_EQ(s.size(), 7u);
        const int cell = cause.position;
        EXPECT_TRUE(Reads(traced, s[0], Worker::Sort));
        EXPECT_TRUE(Reads(traced, s[1], Worker::Sort));
        for (const std::size_t doubling : {s[2], s[3]}) {
            EXPECT_EQ(events[doubling].worker, Worker::Multiply);
            EXPECT_TRUE(events[doubling].index == events[s[0]].index ||
                        events[doubling].index == events[s[1]].index);
            EXPECT_GT(doubling, std::min(s[0], s[1]));
        }
        EXPECT_TRUE(Writes(traced, s[4], Worker::Sort, cell));
        EXPECT_LT(s[3], s[4]);
        EXPECT_GT(events[s[5]].value, events[s[6]].value);
        // With the pass's reads and swap all before the doublings, or all
        // after them, it places the smaller value there.
        const std::size_t from = std::min(s[0], s[1]);
        EXPECT_TRUE(InOrder(Followed(Moved(workers, from, s[4], false)), cell) ||
                    InOrder(Followed(Moved(workers, from, s[4], true)), cell));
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
            EXPECT_TRUE(Reads(traced, s[i], Worker::Sort));
            // Each read element is doubled after the read, before the swap.
            bool doubled = false;
            for (std::size_t k = s[i] + 1; k < placed; ++k)
                doubled = doubled || Writes(traced, k, Worker::Multiply, events[s[i]].index);
            EXPECT_TRUE(doubled) << "step " << s[i] + 1;
        }
        EXPECT_EQ(events[firstDoubling].worker, Worker::Multiply);
        EXPECT_EQ(events[lastDoubling].worker, Worker::Multiply);
        EXPECT_TRUE(Writes(traced, placed, Worker::Sort, cell));
        EXPECT_GT(events[s[reads + 3]].value, events[s[reads + 4]].value);
        // The pass began after the sort's last write or insertion before it.
        std::size_t begin = s[0];
        for (std::size_t k = s[0]; k-- > 0;) {
            if (events[k].worker != Worker::Sort)
                continue;
            if (events[k].kind != Event::Read)
                break;
            begin = k;
        }
        // With the doublings all before the pass, or all after it, it
        // places the smaller value there.
        const std::size_t end = placed + (events[placed + 1].worker == Worker::Sort ? 1 : 0);
        EXPECT_TRUE(InOrder(Followed(Moved(workers, begin, end, false)), cell) ||
                    InOrder(Followed(Moved(workers, begin, end, true)), cell));
        return;
    }
    case Mechanism::LostUpdate: {
        ASSERT_EQ(s.size(), 4u);
        const Worker writer = events[s[3]].worker;
        const int cell = events[s[3]].index;
        EXPECT_TRUE(Reads(traced, s[0], writer));
        EXPECT_TRUE(Writes(traced, s[1], Other(writer), cell));
        EXPECT_TRUE(Writes(traced, s[2], Other(writer), cell));
        EXPECT_TRUE(s[0] < s[1] && s[1] <= s[2] && s[2] < s[3]);
        const auto [from, to] = Stretch(traced, s[0], s[3]);
        const std::array undone{Followed(Moved(workers, from, to, false)),
                                Followed(Moved(workers, from, to, true))};
        const auto anyUndone = [&](auto undoes) { return undoes(undone[0]) || undoes(undone[1]); };
        if (cause.damage == Damage::ValueLost) {
            EXPECT_EQ(events[s[2]].value, events[s[3]].previous);
            EXPECT_TRUE(anyUndone([&](const Outcome& run) {
                return Present(run, Lineage(events[s[3]].previous));
            })) << "undone, the lost value stays";
        } else if (cause.damage == Damage::DoublingLost) {
            const std::size_t number = DoublingNumber(traced, s[3]);
            EXPECT_TRUE(anyUndone([&](const Outcome& run) { return Survives(run, number); }))
                << "undone, doubling " << number << " is not lost";
        } else {
            ASSERT_EQ(cause.damage, Damage::SortedNotAscending);
            EXPECT_TRUE(anyUndone([&](const Outcome& run) { return InOrder(run, cause.position); }))
                << undone[0].output << undone[1].output << traced.output << s[0] << " " << s[3]
                << " " << from << " " << to;
        }
        return;
    }
    }
}

// Checks each cause named for the run; with `complete`, also that each
// kind of damage it shows has one.
void CheckRun(const Schedule& schedule, bool complete)
{
    SCOPED_TRACE(Describe(schedule));
    const Outcome traced = Traced(schedule);
    const auto causes = FindCauses(UnguardedBodies(), traced);
    std::set<Damage> told;
    for (const Cause& cause : causes) {
        EXPECT_TRUE(traced.damage.Has(cause.damage));
        EXPECT_TRUE(told.insert(cause.damage).second) << "one cause for each kind";
        CheckCause(traced, cause);
    }
    for (int kind = 0; complete && kind < kDamageKinds; ++kind) {
        if (traced.damage.Has(static_cast<Damage>(kind))) {
            EXPECT_EQ(told.count(static_cast<Damage>(kind)), 1u)
                << "no cause for " << DamageText(static_cast<Damage>(kind));
        }
    }
}

TEST(CausesTest, EveryScheduleWithOnePreemptionHasTrueCausesForAllItsDamage)
{
    Execution execution(UnguardedBodies());
    Outcome outcome;
    std::vector<std::uint32_t> points;
    RunOptions options;
    options.switchPoints = &points;
    std::size_t schedules = 0;
    for (const Worker first : {Worker::Sort, Worker::Multiply}) {
        points.clear();
        execution.Run({first, {}}, options, outcome);
        for (const std::uint32_t point : points) {
            CheckRun({first, {point}}, true);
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
    const Explored explored = Explore(UnguardedBodies(), options);
    for (const auto& schedule : explored.simplest) {
        ASSERT_TRUE(schedule.has_value());
        CheckRun(*schedule, true);
    }
}

// With two preemptions a kind of damage can have two causes, neither of
// which undoes it alone; then none is named, and what is named is true.
TEST(CausesTest, RandomSchedulesWithTwoPreemptionsHaveTrueCauses)
{
#ifdef LIGHT_EXPLORATION
    constexpr int kRuns = 60;
#else
    constexpr int kRuns = 400;
#endif
    std::mt19937 random(2026);
    for (int run = 0; run < kRuns; ++run) {
        Schedule schedule{random() % 2 == 0 ? Worker::Sort : Worker::Multiply, {}};
        for (int k = 0; k < 2; ++k)
            schedule.preemptions.push_back(static_cast<std::uint32_t>(random() % 440));
        std::sort(schedule.preemptions.begin(), schedule.preemptions.end());
        schedule.preemptions.erase(
            std::unique(schedule.preemptions.begin(), schedule.preemptions.end()),
            schedule.preemptions.end());
        CheckRun(schedule, false);
    }
}

}  // namespace
