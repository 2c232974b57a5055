// The execution of any lesson's threads, on tiny bodies written for these
// tests: locks taken one inside the other can deadlock, and the run then
// ends as an outcome that says who waits for what; a condition puts a
// thread to sleep until another notifies it; with three threads, where one
// cannot go on, which of the others runs is the schedule's choice too.
// And a run that goes on from a copy of another does what running it from
// the start does, for every lesson's threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "execution/execution.h"
#include "lessons/catalogue.h"
#include "search/explorer.h"
#include "support/exploration.h"

namespace {

using namespace racelab;

// Says kind 0 of a run that ended in a deadlock.
class DeadlockObserver final : public CopyableObserver<DeadlockObserver> {
public:
    void Start() override {}
    void Step(const StepSeen&) override {}
    void End(Outcome& outcome) override
    {
        if (!outcome.deadlock.empty())
            outcome.damage.Add(0);
    }
};

std::unique_ptr<RunObserver> ObserveDeadlocks()
{
    return std::make_unique<DeadlockObserver>();
}

// Adds one to cell 0 under locks `outer` and then `inner`, each guard
// constructed right after the other, as a transfer between two accounts
// takes its source's lock and then its target's.
template <int Outer, int Inner>
void Transfer(Tracer& tracer, runtime::RandomSequence&)
{
    TracedCell<> cell;
    cell.Bind(tracer, 0);
    TracedSection outer(Outer);
    TracedSection inner(Inner);
    const TracedSection::Lock first(outer);
    const TracedSection::Lock second(inner);
    cell.store(cell.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

Setup TwoTransfers(bool sameOrder)
{
    racelab::Setup setup;
    setup.bodies = {&Transfer<0, 1>, sameOrder ? &Transfer<0, 1> : &Transfer<1, 0>};
    setup.initial = {0};
    setup.observer = &ObserveDeadlocks;
    return setup;
}

TEST(ExecutionTest, LocksTakenInOppositeOrdersDeadlockWithOnePreemption)
{
    ExploreOptions options;
    options.maxPreemptions = 2;
    const Explored opposite = Explore(TwoTransfers(false), options);
    EXPECT_TRUE(opposite.complete);
    EXPECT_EQ(opposite.Fewest(0), 1) << "no run deadlocks without a preemption";
    ASSERT_TRUE(opposite.simplest[0].has_value());

    // The first takes its outer lock, a step of its own since it takes the
    // inner one next; the second then takes its own outer lock, and each
    // waits for the lock that the other holds.
    const Schedule& simplest = *opposite.simplest[0];
    EXPECT_EQ(simplest.first, 0);
    ASSERT_EQ(simplest.switches.size(), 1u);
    EXPECT_EQ(simplest.switches[0].step, 1u);
    Execution execution(TwoTransfers(false));
    Outcome outcome;
    RunOptions traced;
    traced.trace = true;
    execution.Run(simplest, traced, outcome);
    EXPECT_FALSE(outcome.stopped);
    ASSERT_EQ(outcome.deadlock.size(), 2u);
    for (const Blocked& blocked : outcome.deadlock) {
        SCOPED_TRACE(blocked.thread);
        EXPECT_FALSE(blocked.asleep);
        EXPECT_EQ(blocked.holder, 1 - blocked.thread) << "each waits for the other";
        EXPECT_EQ(blocked.id, blocked.thread == 0 ? 1 : 0) << "for its inner lock";
    }
    EXPECT_EQ(outcome.values, std::vector<std::uint32_t>{0}) << "no transfer was made";
    ASSERT_EQ(outcome.events.size(), 2u);
    for (const Event& event : outcome.events)
        EXPECT_EQ(event.kind, Event::Lock);

    // Taken in one order, the locks never deadlock, and every run makes
    // both transfers.
    const Explored ordered = Explore(TwoTransfers(true), options);
    EXPECT_TRUE(ordered.complete);
    EXPECT_EQ(ordered.Fewest(0), -1);
}

// A consumer that waits for cell 0 to be set, and a producer that sets it
// and notifies; with `checkFirst` the consumer waits only if the cell is
// not set yet, as it should, else it waits whatever it finds.
template <bool CheckFirst>
void Consumer(Tracer& tracer, runtime::RandomSequence&)
{
    TracedCell<> ready;
    ready.Bind(tracer, 0);
    TracedSection section(0);
    TracedCondition set(0);
    TracedSection::Lock lock(section);
    if (!CheckFirst || ready.load(std::memory_order_relaxed) == 0)
        set.Wait(lock);
    ready.store(2, std::memory_order_relaxed);
}

void Producer(Tracer& tracer, runtime::RandomSequence&)
{
    TracedCell<> ready;
    ready.Bind(tracer, 0);
    TracedSection section(0);
    TracedCondition set(0);
    const TracedSection::Lock lock(section);
    ready.store(1, std::memory_order_relaxed);
    set.NotifyOne();
}

TEST(ExecutionTest, AConditionSleepsUntilNotifiedAndANotifyToNobodyIsLost)
{
    for (const bool checkFirst : {true, false}) {
        SCOPED_TRACE(checkFirst ? "checks first" : "waits blindly");
        racelab::Setup setup;
        setup.bodies = {checkFirst ? &Consumer<true> : &Consumer<false>, &Producer};
        setup.initial = {0};
        setup.observer = &ObserveDeadlocks;
        ExploreOptions options;
        options.maxPreemptions = 3;
        options.keepOutputs = true;
        const Explored explored = Explore(setup, options);
        EXPECT_TRUE(explored.complete);
        // Waiting blindly, a consumer that comes after the notify sleeps
        // for ever: the producer's notify found nobody asleep.
        EXPECT_EQ(explored.Fewest(0), checkFirst ? -1 : 0);

        Execution execution(setup);
        Outcome outcome;
        RunOptions traced;
        traced.trace = true;
        execution.Run({1, {}}, traced, outcome);  // the producer first
        if (checkFirst) {
            EXPECT_TRUE(outcome.deadlock.empty());
            EXPECT_EQ(outcome.values, std::vector<std::uint32_t>{2});
        } else {
            ASSERT_EQ(outcome.deadlock.size(), 1u);
            EXPECT_TRUE(outcome.deadlock[0].asleep);
            EXPECT_EQ(outcome.deadlock[0].thread, 0);
        }
    }
}

// Each of three threads writes its number into cell 0 once.
template <int Number>
void WriteNumber(Tracer& tracer, runtime::RandomSequence&)
{
    TracedCell<> cell;
    cell.Bind(tracer, 0);
    cell.store(Number, std::memory_order_relaxed);
}

TEST(ExecutionTest, WithThreeThreadsWhoRunsAfterOneEndsIsTheSchedulesChoice)
{
    racelab::Setup setup;
    setup.bodies = {&WriteNumber<1>, &WriteNumber<2>, &WriteNumber<3>};
    setup.initial = {0};
    Execution execution(setup);
    std::vector<Switch> points;
    std::set<std::string> orders;  // the threads' numbers in the order of their steps
    std::vector<Schedule> level{{0, {}}, {1, {}}, {2, {}}};
    // No preemption is possible, since each thread takes one step; every
    // order of the three comes from a choice where a thread has ended.
    while (!level.empty()) {
        std::vector<Schedule> next;
        for (const Schedule& schedule : level) {
            Outcome outcome;
            RunOptions options;
            options.trace = true;
            points.clear();
            ExtendSchedule scheduler(schedule, true, points);
            execution.Run(scheduler, options, outcome);
            std::string order;
            for (const Event& event : outcome.events)
                order += static_cast<char>('0' + event.thread);
            EXPECT_TRUE(orders.insert(order).second) << "each order once";
            for (const Switch& point : points) {
                EXPECT_FALSE(point.preempts);
                next.push_back(schedule);
                next.back().switches.push_back(point);
            }
        }
        level = std::move(next);
    }
    EXPECT_EQ(orders.size(), 6u);

    ExploreOptions options;
    options.maxPreemptions = 0;
    options.keepOutputs = true;
    const Explored explored = Explore(setup, options);
    EXPECT_TRUE(explored.complete);
    EXPECT_EQ(explored.SchedulesUpTo(0), 6u);
}

// Each schedule that switches where a run of its parent was copied, run
// from the copy and from the start: the same steps, output, cells, damage
// and schedule. The parents: with no switch, and with one early and one
// late, so that the copies hold held locks, sleepers and ended threads.
TEST(ExecutionTest, ARunGoingOnFromACopyDoesWhatTheRunFromTheStartDoes)
{
    for (const char* program : {"galmee", "mutu", "kreuz", "spalt", "weck"}) {
        SCOPED_TRACE(program);
        const ProgramOf found = FindProgram(program);
        Execution execution(found.lesson->SetupOf(*found.variant));
        if (!execution.CopiesRuns())
            GTEST_SKIP() << "runs are not copied in this build";
        std::size_t children = 0;
        for (const Schedule& parent :
             {Schedule{0, {}}, Schedule{1, {{2, 0}}}, Schedule{0, {{20, 1}}}}) {
            std::vector<Switch> points;
            RunCopies copies;
            Outcome outcome;
            ExtendSchedule scheduler(parent, true, points);
            execution.Run(scheduler, {}, outcome, nullptr, &copies);
            std::size_t copy = 0;
            for (const Switch& point : points) {
                // A switch where a thread's end or wait forced one has no
                // copy: the run was not suspended before a step there.
                while (copy < copies.Size() && copies[copy].Step() < point.step)
                    ++copy;
                if (copy == copies.Size() || copies[copy].Step() != point.step)
                    continue;
                ++children;
                Schedule child = parent;
                child.switches.push_back(point);
                Outcome fromCopy;
                std::vector<Switch> ignored;
                ExtendSchedule resumed(child, true, ignored, parent.switches.size());
                execution.Run(resumed, {}, fromCopy, &copies[copy], nullptr);
                Outcome fromStart;
                execution.Run(child, {}, fromStart);
                ASSERT_EQ(fromCopy.output, fromStart.output) << Describe(child, {});
                EXPECT_EQ(fromCopy.steps, fromStart.steps);
                EXPECT_EQ(fromCopy.values, fromStart.values);
                EXPECT_EQ(fromCopy.damage, fromStart.damage);
                EXPECT_EQ(fromCopy.invariantHeld, fromStart.invariantHeld);
                EXPECT_EQ(fromCopy.schedule, fromStart.schedule);
                EXPECT_EQ(fromCopy.deadlock.size(), fromStart.deadlock.size());
            }
        }
        EXPECT_GT(children, 0u);
    }
}

// The explorer that goes on from copies counts what it counts running
// every schedule from the start: every program of every lesson.
TEST(ExecutionTest, ExploringFromCopiesCountsWhatExploringFromTheStartCounts)
{
    for (const Lesson* lesson : Lessons()) {
        for (const Variant& variant : lesson->Variants()) {
            if (variant.program.empty())
                continue;
            SCOPED_TRACE(variant.program);
            ExploreOptions options;
            options.maxPreemptions = lesson->ExploresEverySchedule() ? 3 : LightOrFull(1, 2);
            options.keepOutputs = true;
            options.threads = 2;
            const racelab::Setup setup = lesson->SetupOf(variant);
            options.reuseRuns = false;
            const Explored fresh = Explore(setup, options);
            options.reuseRuns = true;
            const Explored reused = Explore(setup, options);
            EXPECT_EQ(reused.schedules, fresh.schedules);
            EXPECT_EQ(reused.newOutputs, fresh.newOutputs);
            EXPECT_EQ(reused.damaged, fresh.damaged);
            EXPECT_EQ(reused.simplest, fresh.simplest);
            EXPECT_EQ(reused.invariantBroken, fresh.invariantBroken);
            EXPECT_EQ(reused.complete, fresh.complete);
            EXPECT_EQ(reused.outputs, fresh.outputs);
        }
    }
}

}  // namespace
