// The small lessons' claims held against every schedule there is, with
// code of the tests' own: the counts and outputs of the graph of states
// against the preemption-bounded explorer, each told deadlock against who
// holds which lock at the end of its trace and against its replay without
// the switch, each told overdraft, empty take and sleep for ever against
// the steps of its trace.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "execution/scheduler.h"
#include "lessons/catalogue.h"
#include "search/every_schedule.h"
#include "search/explorer.h"
#include "search/fewest.h"

namespace racelab {
namespace {

const Lesson& LessonOf(std::string_view program)
{
    return *FindProgram(program).lesson;
}

const Variant& VariantOf(std::string_view program)
{
    return *FindProgram(program).variant;
}

// Every schedule of the variant, as the explorer that adds one switch at a
// time visits them, run with every step recorded.
template <class Visit>
void ForEverySchedule(const Setup& setup, const Visit& visit)
{
    Execution execution(setup);
    Outcome outcome;
    RunOptions traced;
    traced.trace = true;
    std::vector<Switch> points;
    std::vector<Schedule> level;
    for (std::size_t first = 0; first < setup.bodies.size(); ++first)
        level.push_back({static_cast<ThreadId>(first), {}});
    while (!level.empty()) {
        std::vector<Schedule> next;
        for (const Schedule& schedule : level) {
            points.clear();
            ExtendSchedule scheduler(schedule, true, points);
            execution.Run(scheduler, traced, outcome);
            visit(static_cast<const Outcome&>(outcome));
            for (const Switch& point : points) {
                next.push_back(schedule);
                next.back().switches.push_back(point);
            }
        }
        level = std::move(next);
    }
}

constexpr const char* kPrograms[] = {"kreuz", "reihe", "spalt", "ganz", "falls", "weck", "warte"};

TEST(LessonsTest, TheGraphOfStatesCountsWhatVisitingEverySchedulePrintsAndShows)
{
    for (const char* program : kPrograms) {
        SCOPED_TRACE(program);
        const Lesson& lesson = LessonOf(program);
        const racelab::Setup setup = lesson.SetupOf(VariantOf(program));
        const EverySchedule every = ExploreEverySchedule(setup);
        ASSERT_TRUE(every.complete);

        std::uint64_t schedules = 0;
        std::set<std::string> outputs;
        std::map<int, std::uint64_t> damaged;
        ForEverySchedule(setup, [&](const Outcome& outcome) {
            ++schedules;
            outputs.insert(outcome.output);
            for (std::size_t kind = 0; kind < lesson.Kinds().size(); ++kind)
                damaged[static_cast<int>(kind)] += outcome.damage.Has(kind) ? 1 : 0;
        });
        EXPECT_EQ(every.schedules.Value(), schedules);
        std::set<std::string> printed;
        for (const RunEnd& end : every.ends)
            printed.insert(end.output);
        EXPECT_EQ(printed, outputs);
        for (std::size_t kind = 0; kind < lesson.Kinds().size(); ++kind) {
            const std::uint64_t shown =
                every.kinds[kind] ? every.kinds[kind]->schedules.Value() : 0;
            EXPECT_EQ(shown, damaged[static_cast<int>(kind)])
                << lesson.Kind(static_cast<int>(kind)).name;
        }
        // Each way to end is reached by the schedule it names, with as
        // many preemptions as it says.
        for (const RunEnd& end : every.ends) {
            const Schedule schedule = ScheduleOf(setup, end.choices);
            EXPECT_EQ(schedule.Preemptions(), end.fewest);
            Execution execution(setup);
            Outcome outcome;
            execution.Run(schedule, {}, outcome);
            EXPECT_EQ(outcome.output, end.output);
        }
    }
}

TEST(LessonsTest, TheBrokenProgramsShowTheirDamageWithTheFewestPreemptionsAndTheSoundOnesNever)
{
    const struct {
        const char* program;
        const char* kind;  // its picture's name
        std::size_t fewest;
    } broken[] = {
        {"kreuz", "deadlock", 1},   {"spalt", "below-zero", 1}, {"falls", "empty-slot", 0},
        {"falls", "all-asleep", 1}, {"weck", "all-asleep", 0},
    };
    for (const auto& c : broken) {
        SCOPED_TRACE(std::string(c.program) + " " + c.kind);
        const Lesson& lesson = LessonOf(c.program);
        const EverySchedule every = ExploreEverySchedule(lesson.SetupOf(VariantOf(c.program)));
        std::size_t kind = 0;
        while (lesson.Kinds()[kind].picture != c.kind)
            ++kind;
        ASSERT_TRUE(every.kinds[kind].has_value());
        EXPECT_EQ(every.kinds[kind]->fewest, c.fewest);
    }
    for (const char* sound : {"reihe", "ganz", "warte"}) {
        SCOPED_TRACE(sound);
        const EverySchedule every = ExploreEverySchedule(LessonOf(sound).SetupOf(VariantOf(sound)));
        EXPECT_TRUE(every.complete);
        for (const auto& kind : every.kinds)
            EXPECT_FALSE(kind.has_value());
        EXPECT_FALSE(every.deadlocked.has_value());
        EXPECT_FALSE(every.invariantBroken.has_value());
    }
}

// Which thread holds each lock once the trace is done, from the locks each
// step took and left.
std::map<int, ThreadId> HoldersAtEnd(const Outcome& traced)
{
    std::map<int, ThreadId> holders;
    for (const Event& event : traced.events)
        for (int lock = 0; lock < kMaxLocks; ++lock) {
            const unsigned bit = 1u << static_cast<unsigned>(lock);
            if ((event.locksTaken & bit) != 0)
                holders[lock] = event.thread;
            if ((event.locksLeft & bit) != 0)
                holders.erase(lock);
        }
    return holders;
}

TEST(LessonsTest, EachToldDeadlockIsACycleOfHeldLocksThatRunningOnAtTheSwitchAvoids)
{
    const Lesson& lesson = LessonOf("kreuz");
    const Variant& variant = VariantOf("kreuz");
    const racelab::Setup setup = lesson.SetupOf(variant);
    int deadlocks = 0;
    ForEverySchedule(setup, [&](const Outcome& run) {
        if (run.deadlock.empty())
            return;
        ++deadlocks;
        const std::vector<Cause> causes = lesson.FindCauses(variant, run);
        ASSERT_EQ(causes.size(), 1u);
        const Cause& cause = causes.front();
        // The two locks that the cause says were taken are held, each by the
        // thread that took it, and each thread waits for the other's.
        const auto holders = HoldersAtEnd(run);
        const Event& first = run.events[cause.steps[0]];
        const Event& other = run.events[cause.steps[2]];
        ASSERT_NE(first.thread, other.thread);
        for (const Blocked& blocked : run.deadlock) {
            ASSERT_FALSE(blocked.asleep);
            ASSERT_EQ(holders.count(blocked.id), 1u);
            EXPECT_EQ(holders.at(blocked.id), blocked.holder);
            EXPECT_NE(blocked.holder, blocked.thread);
        }
        // The switch came right after the step the cause names, and the
        // run without it (the first thread running on, no switch after)
        // ends without a deadlock.
        const std::size_t switchedAfter = cause.steps[1];
        EXPECT_EQ(run.events[switchedAfter].thread, first.thread);
        EXPECT_NE(run.events[switchedAfter + 1].thread, first.thread);
        Schedule before{run.schedule.first, {}};
        for (const Switch& at : run.schedule.switches)
            if (at.step <= switchedAfter)
                before.switches.push_back(at);
        Execution execution(setup);
        Outcome replayed;
        execution.Run(before, {}, replayed);
        EXPECT_TRUE(replayed.deadlock.empty());
        EXPECT_NE(lesson.TellCause(run, cause).find("replayed so"), std::string::npos);
    });
    EXPECT_GT(deadlocks, 0);
}

TEST(LessonsTest, EachToldOverdraftTookOnACheckThatTheOtherWithdrawalOutdated)
{
    const Lesson& lesson = LessonOf("spalt");
    const Variant& variant = VariantOf("spalt");
    int overdrafts = 0;
    ForEverySchedule(lesson.SetupOf(variant), [&](const Outcome& run) {
        if (run.damage.Empty())
            return;
        ++overdrafts;
        const std::vector<Cause> causes = lesson.FindCauses(variant, run);
        ASSERT_EQ(causes.size(), 1u);
        const auto& steps = causes.front().steps;  // check, other's check, other's take, take
        const Event& check = run.events[steps[0]];
        const Event& otherTakes = run.events[steps[2]];
        const Event& takes = run.events[steps[3]];
        EXPECT_EQ(check.kind, Event::Read);
        EXPECT_GE(static_cast<std::int32_t>(check.value), 80);
        EXPECT_EQ(takes.kind, Event::Write);
        EXPECT_EQ(takes.thread, check.thread);
        EXPECT_LT(static_cast<std::int32_t>(takes.value), 0);
        EXPECT_EQ(otherTakes.kind, Event::Write);
        EXPECT_NE(otherTakes.thread, check.thread);
        EXPECT_LT(steps[0], steps[2]);
        EXPECT_LT(steps[2], steps[3]);
    });
    EXPECT_GT(overdrafts, 0);
}

TEST(LessonsTest, EachToldEmptyTakeWasWokenForAnItemThatTheOtherConsumerTookFirst)
{
    const Lesson& lesson = LessonOf("falls");
    const Variant& variant = VariantOf("falls");
    int empties = 0;
    ForEverySchedule(lesson.SetupOf(variant), [&](const Outcome& run) {
        if (!run.damage.Has(0))
            return;
        const std::vector<Cause> causes = lesson.FindCauses(variant, run);
        const auto cause = std::find_if(causes.begin(), causes.end(),
                                        [](const Cause& c) { return c.damage == 0; });
        ASSERT_NE(cause, causes.end());
        ++empties;
        // sleeps, fills, wakes, takes first, takes from empty
        const auto& steps = cause->steps;
        const Event& sleeps = run.events[steps[0]];
        const Event& wakes = run.events[steps[2]];
        const Event& first = run.events[steps[3]];
        const Event& empty = run.events[steps[4]];
        EXPECT_EQ(sleeps.kind, Event::Wait);
        EXPECT_EQ(empty.thread, sleeps.thread);
        EXPECT_EQ(empty.kind, Event::Write);
        EXPECT_EQ(empty.previous, 0u);
        EXPECT_NE(wakes.value & (1u << sleeps.thread), 0u);
        EXPECT_EQ(first.kind, Event::Write);
        EXPECT_NE(first.thread, sleeps.thread);
        EXPECT_NE(first.previous, 0u);
        for (std::size_t i = 1; i < steps.size(); ++i)
            EXPECT_LT(steps[i - 1], steps[i]);
        // Between its wait and its take the sleeper did nothing but read
        // the empty slot.
        for (std::size_t i = steps[0] + 1; i < steps[4]; ++i)
            if (run.events[i].thread == sleeps.thread) {
                EXPECT_EQ(run.events[i].kind, Event::Read) << i;
                EXPECT_EQ(run.events[i].value, 0u) << i;
            }
    });
    EXPECT_GT(empties, 0);
}

TEST(LessonsTest, EachToldSleepForEverHasTheWakeupThatWentWrongOrTheConsumersGone)
{
    for (const char* program : {"weck", "falls"}) {
        SCOPED_TRACE(program);
        const Lesson& lesson = LessonOf(program);
        const Variant& variant = VariantOf(program);
        int asleep = 0;
        ForEverySchedule(lesson.SetupOf(variant), [&](const Outcome& run) {
            if (run.deadlock.empty())
                return;
            const std::vector<Cause> causes = lesson.FindCauses(variant, run);
            const auto cause = std::find_if(causes.begin(), causes.end(),
                                            [](const Cause& c) { return c.damage == 1; });
            ASSERT_NE(cause, causes.end());
            ++asleep;
            for (const Blocked& blocked : run.deadlock)
                EXPECT_TRUE(blocked.asleep);
            const auto& steps = cause->steps;
            const Event& first = run.events[steps[0]];
            if (steps.size() == 3 && run.events[steps[1]].kind == Event::Notify) {
                // A thread asleep on the condition (steps[0]) is passed over by
                // the notify (steps[1]), which wakes one that sleeps again on it
                // (steps[2]) having written nothing; the passed-over thread
                // takes no step after it and is asleep at the end.
                const Event& notify = run.events[steps[1]];
                const Event& again = run.events[steps[2]];
                EXPECT_EQ(first.kind, Event::Wait);
                EXPECT_EQ(first.index, notify.index);
                EXPECT_NE(notify.value & (1u << again.thread), 0u);
                EXPECT_EQ(notify.value & (1u << first.thread), 0u);
                EXPECT_EQ(again.kind, Event::Wait);
                EXPECT_EQ(again.index, notify.index);
                for (std::size_t i = steps[1] + 1; i < run.events.size(); ++i) {
                    EXPECT_NE(run.events[i].thread, first.thread) << i;
                    if (run.events[i].thread == again.thread && i < steps[2]) {
                        EXPECT_NE(run.events[i].kind, Event::Write) << i;
                    }
                }
            } else {
                // The producer asleep with both consumers ended, each of whose
                // named takes wrote over an empty slot.
                EXPECT_EQ(run.deadlock.size(), 1u);
                EXPECT_EQ(first.kind, Event::Wait);
                EXPECT_EQ(first.thread, run.deadlock.front().thread);
                for (std::size_t i = 1; i < steps.size(); ++i) {
                    EXPECT_EQ(run.events[steps[i]].kind, Event::Write);
                    EXPECT_EQ(run.events[steps[i]].previous, 0u);
                }
                for (ThreadId thread = 0; thread < 3; ++thread) {
                    if (thread != first.thread) {
                        EXPECT_FALSE(run.next[thread].has_value()) << "thread " << int{thread};
                    }
                }
            }
        });
        EXPECT_GT(asleep, 0);
    }
}

}  // namespace
}  // namespace racelab
