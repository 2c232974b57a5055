// Where the lock stands: each placement of the table, as its own
// exploration finds it, and each placement instantiated with real locks
// and real threads.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "array_placements.h"
#include "console.h"
#include "exploration.h"
#include "lessons/array/reading/locked_outputs.h"
#include "lessons/array/reading/text_form.h"
#include "mutual_section.h"
#include "recording_sink.h"
#include "search/explorer.h"
#include "shared_array.h"
#include "thread.h"
#include "workers.h"

namespace {

using namespace racelab;
using namespace racelab::array_lesson;

Explored ExploreUpTo(std::string_view placement, int maxPreemptions)
{
    ExploreOptions options;
    options.maxPreemptions = maxPreemptions;
    options.keepOutputs = true;
    options.threads = 2;
    return Explore(SetupOf(placement), options);
}

bool Shows(const Explored& explored, Damage damage)
{
    return explored.simplest[static_cast<std::size_t>(damage)].has_value();
}

TEST(PlacementsTest, TheTableNamesEachPlacementOnce)
{
    std::set<std::string_view> names;
    for (const Variant& placement : Placements())
        EXPECT_TRUE(names.insert(placement.name).second) << placement.name;
    EXPECT_EQ(names.size(), 9u);
    const std::string refusal = ArrayLesson().NotAVariant("nowhere");
    for (const std::string_view name : names)
        EXPECT_NE(refusal.find(name), std::string::npos) << name;
    EXPECT_EQ(FindPlacement("nowhere"), nullptr);
}

// Each row of the table as a fact, from its own exploration.
TEST(PlacementsTest, EachPlacementDoesWhatItsRowSays)
{
    const Explored none = ExploreUpTo("none", 1);
    for (int kind = 0; kind < kDamageKinds; ++kind)
        EXPECT_TRUE(Shows(none, static_cast<Damage>(kind)))
            << DamageText(static_cast<Damage>(kind));

    // The whole-work lock is mutu's, tested with ExploreTest.

    // Too late: the doublings fall into the unlocked first line.
    const Explored late = ExploreUpTo("late", 1);
    EXPECT_FALSE(CheckLock(late, LockedOutputs()).holds);
    EXPECT_GT(CheckLock(late, LockedOutputs()).outside, 0u);
    EXPECT_TRUE(Shows(late, Damage::UnsortedDoubled));

    // Announcing under the lock: safe, but only two of mutu's outputs.
    const Explored announce = ExploreUpTo("announce", 3);
    EXPECT_TRUE(announce.complete);
    EXPECT_EQ(CheckLock(announce, LockedOutputs()).outside, 0u);
    EXPECT_EQ(CheckLock(announce, LockedOutputs()).reached, 2u);
    EXPECT_FALSE(CheckLock(announce, LockedOutputs()).holds)
        << "some outputs that the lock allows never come";

    // A lock that only one worker takes, or each its own, excludes nothing.
    for (const char* alone : {"two-locks", "doubling", "swap"}) {
        SCOPED_TRACE(alone);
        EXPECT_EQ(ExploreUpTo(alone, 1).outputs, none.outputs);
    }

    // Both sides of every update locked: no update is lost, but the sort
    // still compares values that change under it, or that change after
    // it placed them.
    constexpr int kAtomicBound = LightOrFull(1, 2);
    for (const char* atomic : {"doubling+swap", "pass+doubling"}) {
        SCOPED_TRACE(atomic);
        const Explored explored = ExploreUpTo(atomic, kAtomicBound);
        EXPECT_FALSE(Shows(explored, Damage::ValueLost));
        EXPECT_FALSE(Shows(explored, Damage::DoublingLost));
        EXPECT_TRUE(Shows(explored, Damage::SortedNotAscending));
        EXPECT_EQ(explored.invariantBroken, 0u);
    }
}

// A real lock per number, as a program would hold it.
template <int Number>
class RealLock {
public:
    RealLock() : lock_(Section()) {}

private:
    static MutualSection& Section()
    {
        static MutualSection section;
        return section;
    }

    MutualSection::Lock lock_;
};

template <class Guards>
class WorkerThread : public Filox {
public:
    WorkerThread(bool sort, SharedArray& array, runtime::ConsoleStream& out)
        : sort_(sort), array_(array), out_(out)
    {
    }

private:
    std::uint32_t Run() override
    {
        if (sort_) {
            SortWork<Guards>(array_, out_);
        } else {
            runtime::RandomSequence random;
            MultiplyWork<Guards>(array_, out_, random);
        }
        return 0;
    }

    bool sort_;
    SharedArray& array_;
    runtime::ConsoleStream& out_;
};

// mutu's guards, with a real lock of the test's own in place of mutu's.
struct WholeWork : GalmeeGuards {
    using Sort = RealLock<0>;
    using Multiply = RealLock<0>;
};

// The output of one run of the two workers on threads of their own.
template <class Guards>
std::string RunOnThreads()
{
    SharedArray array;
    for (std::size_t i = 0; i < kArraySize; ++i)
        array[i].store(kInitialValues[i], std::memory_order_relaxed);
    testing_support::RecordingSink sink(true);
    runtime::ConsoleStream out(sink);
    WorkerThread<Guards> sort(true, array, out);
    WorkerThread<Guards> multiply(false, array, out);
    sort.Start();
    multiply.Start();
    sort.WaitForExit(Filox::kNoTimeLimit);
    multiply.WaitForExit(Filox::kNoTimeLimit);
    return sink.All();
}

// Every placement the programs could instantiate, with real locks: each run
// prints a text of the workers' form (under ThreadSanitizer, with no
// report), and a placement that makes the two blocks whole prints only
// what mutu's lock allows.
TEST(PlacementsTest, WithRealLocksEveryPlacementRunsCleanly)
{
    using namespace placement;
    const struct {
        const char* name;
        std::function<std::string()> run;
        bool locked;
    } cases[] = {
        {"none", RunOnThreads<GalmeeGuards>, false},
        {"whole", RunOnThreads<WholeWork>, true},
        {"late", RunOnThreads<TooLate<RealLock>>, false},
        {"announce", RunOnThreads<AnnouncedUnderLock<RealLock>>, true},
        {"two-locks", RunOnThreads<TwoLocks<RealLock>>, false},
        {"doubling", RunOnThreads<EachDoubling<RealLock>>, false},
        {"swap", RunOnThreads<EachSwap<RealLock>>, false},
        {"doubling+swap", RunOnThreads<EachDoublingAndSwap<RealLock>>, false},
        {"pass+doubling", RunOnThreads<EachPassAndDoubling<RealLock>>, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int run = 0; run < 20; ++run) {
            const std::string output = c.run();
            EXPECT_FALSE(Unprintable(output).has_value()) << output;
            if (c.locked) {
                EXPECT_EQ(LockedOutputs().count(output), 1u) << output;
            }
        }
    }
}

}  // namespace
