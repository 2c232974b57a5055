#include "thread.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <thread>

#ifdef THREAD_CREATION_CAN_FAIL
#include "fail_thread_create.h"
#endif

namespace {

using Status = Filox::Status;
using ThreadError = Filox::ThreadError;
using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::steady_clock;

// How long a test waits for something that should happen at once, so that a
// fault shows as a failure rather than a hang.
constexpr seconds kPatience{10};

// A worker whose Run() blocks until the test releases it, then records that
// it ran and returns the exit code it was given.
class GatedWorker : public Filox {
public:
    explicit GatedWorker(std::uint32_t exitCode = 0) : exitCode_(exitCode) {}
    void Release() { gate_.set_value(); }
    bool Ran() const { return ran_; }

private:
    std::uint32_t Run() override
    {
        // Bounded, so a broken test fails instead of hanging.
        if (opened_.wait_for(kPatience) != std::future_status::ready)
            return 1;
        ran_ = true;  // read by the test after WaitForExit, without a lock
        return exitCode_;
    }

    std::uint32_t exitCode_;
    std::promise<void> gate_;
    std::shared_future<void> opened_ = gate_.get_future().share();
    bool ran_ = false;
};

// Makes a worker, lets `use` work with it, and gives the type of what the
// worker's destructor threw, if anything.
template <class Use>
std::optional<ThreadError::Type> DestructionError(std::uint32_t exitCode, Use use)
{
    try {
        GatedWorker worker(exitCode);
        use(worker);
    } catch (const ThreadError& error) {
        return error.GetErrorType();
    }
    return std::nullopt;
}

TEST(FiloxTest, GoesFromCreatedThroughRunningToFinished)
{
    GatedWorker worker;
    EXPECT_EQ(worker.GetStatus(), Status::Created);

    GatedWorker other;
    other.Release();
    const Filox::Handle handle = worker.Start();
    const Filox::Handle otherHandle = other.Start();
    EXPECT_NE(handle, Filox::Handle{0});
    EXPECT_NE(otherHandle, Filox::Handle{0});
    EXPECT_NE(handle, otherHandle) << "each thread has a handle of its own";
    other.WaitForExit(Filox::kNoTimeLimit);

    EXPECT_EQ(worker.GetStatus(), Status::Running);
    EXPECT_EQ(worker.WaitForExit(10), Filox::kWaitTimedOut);
    EXPECT_EQ(worker.GetStatus(), Status::Running);

    worker.Release();
    EXPECT_EQ(worker.WaitForExit(Filox::kNoTimeLimit), Filox::kWaitEnded);
    EXPECT_TRUE(worker.Ran());
    EXPECT_EQ(worker.GetStatus(), Status::Finished);
    // Once the status reads Finished, there is nothing to wait for.
    EXPECT_EQ(worker.WaitForExit(Filox::kNoTimeLimit), Filox::kWaitNotRunning);
}

TEST(FiloxTest, WaitOnAWorkerNeverStartedReturnsAtOnce)
{
    GatedWorker worker;
    worker.Release();
    EXPECT_EQ(worker.WaitForExit(Filox::kNoTimeLimit), Filox::kWaitNotRunning);
    worker.Start();
    worker.WaitForExit(Filox::kNoTimeLimit);
}

TEST(FiloxTest, DestructorAcceptsOnlyAFinishedThread)
{
    const auto runToEnd = [](GatedWorker& worker) {
        worker.Start();
        worker.Release();
        EXPECT_EQ(worker.WaitForExit(Filox::kNoTimeLimit), Filox::kWaitEnded);
    };

    EXPECT_EQ(DestructionError(0, [](GatedWorker&) {}), ThreadError::DestroyBeforeExit)
        << "never started";
    EXPECT_EQ(DestructionError(7, runToEnd), std::nullopt) << "finished";

    // Run() returning the still-active code leaves the thread looking as if
    // it ran on, even after the wait has seen it end.
    EXPECT_EQ(DestructionError(Filox::kStillActive,
                               [&](GatedWorker& worker) {
                                   runToEnd(worker);
                                   EXPECT_EQ(worker.GetStatus(), Status::Running);
                               }),
              ThreadError::DestroyBeforeExit)
        << "Run() returned the still-active code";
}

TEST(FiloxTest, StartingTwiceIsRefused)
{
    GatedWorker worker;
    worker.Start();
    try {
        worker.Start();
        ADD_FAILURE() << "second Start() did not throw";
    } catch (const ThreadError& error) {
        EXPECT_EQ(error.GetErrorType(), ThreadError::CreationFailure);
    }
    EXPECT_EQ(worker.GetStatus(), Status::Running);
    worker.Release();
    worker.WaitForExit(Filox::kNoTimeLimit);
}

TEST(FiloxTest, ErrorsCarryTheirTypeAndMessage)
{
    const struct {
        ThreadError::Type type;
        int value;
        const char* message;
    } cases[] = {
        {ThreadError::CreationFailure, 5, "Error[thread]: creation failure"},
        {ThreadError::DestroyBeforeExit, 6, "Error[thread]: destroyed before Exit()"},
    };
    for (const auto& c : cases) {
        const ThreadError error(c.type);
        EXPECT_EQ(static_cast<int>(error.GetErrorType()), c.value);
        EXPECT_STREQ(error.what(), c.message);
    }
}

TEST(FiloxTest, WaitForExitKeepsToItsTimeLimitInMilliseconds)
{
    GatedWorker worker;
    worker.Start();
    for (const std::uint32_t limit : {0u, 30u, 250u}) {
        SCOPED_TRACE(limit);
        const auto start = steady_clock::now();
        EXPECT_EQ(worker.WaitForExit(limit), Filox::kWaitTimedOut);
        const auto waited = steady_clock::now() - start;
        EXPECT_GE(waited, milliseconds(limit));
        EXPECT_LT(waited, milliseconds(limit) + seconds(5));
    }

    // A wait ends when Run() returns, not at its limit.
    const auto start = steady_clock::now();
    std::thread releaser([&worker] { worker.Release(); });
    EXPECT_EQ(worker.WaitForExit(60000), Filox::kWaitEnded);
    EXPECT_LT(steady_clock::now() - start, kPatience);
    releaser.join();
    EXPECT_TRUE(worker.Ran());
}

// However late Run() returns, a wait without a limit returns only after it.
TEST(FiloxTest, AWaitWithoutLimitLastsUntilRunReturns)
{
    GatedWorker worker;
    worker.Start();
    std::thread releaser([&worker] {
        std::this_thread::sleep_for(milliseconds(1500));
        worker.Release();
    });
    EXPECT_EQ(worker.WaitForExit(Filox::kNoTimeLimit), Filox::kWaitEnded);
    EXPECT_EQ(worker.GetStatus(), Status::Finished) << "the wait returned before Run() did";
    releaser.join();
    EXPECT_TRUE(worker.Ran());
}

// What a worker shares with the test, so that the worker object may go while
// its Run() still runs.
struct Outside {
    std::promise<void> begun;
    std::promise<void> gate;
    std::atomic<bool> passedGate{false};
};

// Set by the worker's thread as the last thing it does with anything of
// the test's: the test, and with it the process, may end as soon as it sees
// it, and a flag of static storage is still there while the thread goes on
// out.
std::atomic<bool> theOutlivedThreadGone{false};

// Sets the flag when the thread that made it ends, after everything the
// thread itself lets go of on its way out.
struct SignalAtThreadExit {
    bool armed = false;
    ~SignalAtThreadExit()
    {
        if (armed)
            theOutlivedThreadGone = true;
    }
};

// A worker whose Run() touches nothing of its object after it has begun.
class OutlivedWorker : public Filox {
public:
    explicit OutlivedWorker(std::shared_ptr<Outside> outside) : outside_(std::move(outside)) {}

private:
    std::uint32_t Run() override
    {
        const std::shared_ptr<Outside> outside = outside_;
        thread_local SignalAtThreadExit atExit;
        atExit.armed = true;
        auto gate = outside->gate.get_future();
        outside->begun.set_value();
        // From here on the object may be gone.
        if (gate.wait_for(kPatience) == std::future_status::ready)
            outside->passedGate = true;
        return 0;
    }

    std::shared_ptr<Outside> outside_;
};

TEST(FiloxTest, DestroyingARunningWorkerThrowsAndLeavesItsThreadToRunOn)
{
    const auto outside = std::make_shared<Outside>();
    auto begun = outside->begun.get_future();
    std::optional<ThreadError::Type> thrown;
    try {
        OutlivedWorker worker(outside);
        worker.Start();
        ASSERT_EQ(begun.wait_for(kPatience), std::future_status::ready);
        EXPECT_EQ(worker.GetStatus(), Status::Running);
    } catch (const ThreadError& error) {
        thrown = error.GetErrorType();
    }
    EXPECT_EQ(thrown, ThreadError::DestroyBeforeExit);

    // The gate opens only now: a destructor that had waited for the thread
    // would have waited until Run() gave up.
    outside->gate.set_value();
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!theOutlivedThreadGone && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(milliseconds(10));
    ASSERT_TRUE(theOutlivedThreadGone) << "the worker's thread did not end";
    EXPECT_TRUE(outside->passedGate) << "the destructor waited for Run() to end";
}

TEST(FiloxTest, AThreadThatCannotBeCreatedLeavesTheWorkerInvalidForGood)
{
#ifndef THREAD_CREATION_CAN_FAIL
    GTEST_SKIP() << "thread creation cannot be made to fail in this build: the sanitizer "
                    "stands in front of it";
#else
    const auto startError = [](GatedWorker& worker) -> std::optional<ThreadError::Type> {
        try {
            worker.Start();
        } catch (const ThreadError& error) {
            return error.GetErrorType();
        }
        return std::nullopt;
    };
    const auto failedStart = [&](GatedWorker& worker) {
        worker.Release();
        FailThreadCreation(true);
        const auto first = startError(worker);
        FailThreadCreation(false);
        EXPECT_EQ(first, ThreadError::CreationFailure);
        EXPECT_EQ(worker.GetStatus(), Status::Invalid);

        // Now that threads can be made again, a second Start() is refused
        // all the same and makes none.
        EXPECT_EQ(startError(worker), ThreadError::CreationFailure) << "second Start()";
        EXPECT_EQ(worker.GetStatus(), Status::Invalid);
        EXPECT_EQ(worker.WaitForExit(Filox::kNoTimeLimit), Filox::kWaitNotRunning);
    };
    EXPECT_EQ(DestructionError(0, failedStart), ThreadError::DestroyBeforeExit);
#endif
}

}  // namespace
