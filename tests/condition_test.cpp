#include "condition.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "mutual_section.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::steady_clock;

// How long a test waits for what should happen at once, so that a fault
// shows as a failure rather than a hang.
constexpr seconds kPatience{10};

// Runs each body on a thread of its own. A broken condition can leave a
// thread asleep for good: such a thread is left behind, detached, and the
// test fails instead of hanging. So the bodies reach what they share through
// a shared_ptr, never through the test's own stack.
class Crew {
public:
    Crew() = default;
    Crew(const Crew&) = delete;
    Crew& operator=(const Crew&) = delete;
    ~Crew() { LeaveBehind(); }

    template <class Body>
    void Start(Body body)
    {
        auto ended = std::make_shared<std::promise<void>>();
        ends_.push_back(ended->get_future());
        threads_.emplace_back([body = std::move(body), ended] {
            body();
            ended->set_value();
        });
    }

    // Whether every body returned within kPatience. If so, their threads are
    // joined; if not, all are left behind.
    bool AllReturn()
    {
        const auto deadline = steady_clock::now() + kPatience;
        for (auto& end : ends_) {
            if (end.wait_until(deadline) != std::future_status::ready) {
                LeaveBehind();
                return false;
            }
        }
        for (auto& thread : threads_)
            thread.join();
        threads_.clear();
        return true;
    }

private:
    void LeaveBehind()
    {
        for (auto& thread : threads_)
            thread.detach();
        threads_.clear();
    }

    std::vector<std::thread> threads_;
    std::vector<std::future<void>> ends_;
};

// Producers hand numbered items to consumers through a slot that holds one,
// each side waiting for the slot to become what it needs. A NotifyOne that
// wakes nobody, or a Wait that keeps the section while it sleeps, stops the
// hand-off; a Wait that returns without the section lets two threads at the
// slot at once, and items go missing or come twice.
TEST(ConditionTest, HandsManyItemsThroughOneSlot)
{
    constexpr int kProducers = 2;
    constexpr int kConsumers = 2;
    constexpr int kItemsEach = 5000;
    constexpr std::size_t kItems = std::size_t{kProducers} * kItemsEach;
    struct Item {
        int producer;
        int number;
    };
    struct Slot {
        MutualSection section;
        Condition emptied;
        Condition filled;
        std::optional<Item> item;  // guarded by section, as is taken
        std::vector<Item> taken;
    };
    const auto slot = std::make_shared<Slot>();

    Crew crew;
    for (int producer = 0; producer < kProducers; ++producer) {
        crew.Start([slot, producer] {
            for (int number = 0; number < kItemsEach; ++number) {
                MutualSection::Lock lock(slot->section);
                while (slot->item)
                    slot->emptied.Wait(lock);
                slot->item = Item{producer, number};
                slot->filled.NotifyOne();
            }
        });
    }
    for (int consumer = 0; consumer < kConsumers; ++consumer) {
        crew.Start([slot] {
            MutualSection::Lock lock(slot->section);
            while (slot->taken.size() < kItems) {
                if (!slot->item) {
                    slot->filled.Wait(lock);
                    continue;
                }
                slot->taken.push_back(*slot->item);
                slot->item.reset();
                slot->emptied.NotifyOne();
            }
            // The last item taken: the other consumers wait for no more.
            slot->filled.NotifyAll();
        });
    }
    ASSERT_TRUE(crew.AllReturn()) << "the hand-off stopped: a thread slept on, or kept the section";

    // One slot keeps each producer's items in the order it made them.
    ASSERT_EQ(slot->taken.size(), kItems);
    std::vector<int> next(kProducers, 0);
    for (const Item& item : slot->taken) {
        ASSERT_EQ(item.number, next[item.producer])
            << "producer " << item.producer << "'s items were lost or taken twice";
        ++next[item.producer];
    }
}

// Waiters sleep until a gate opens. An opener counts them in under the
// section, so when it sees them all, each has left the section inside its
// wait; it opens the gate and notifies once, after leaving the section.
TEST(ConditionTest, WaitersLeaveTheSectionAndANotifyWakesThem)
{
    using WaitOnce = bool (*)(Condition&, MutualSection::Lock&);
    const WaitOnce wait = [](Condition& condition, MutualSection::Lock& lock) {
        condition.Wait(lock);
        return true;
    };
    const WaitOnce waitForLong = [](Condition& condition, MutualSection::Lock& lock) {
        return condition.WaitFor(lock, 600000);
    };
    const struct {
        const char* name;
        WaitOnce waitOnce;
        int waiters;
        bool notifyAll;
    } cases[] = {
        {"Wait, NotifyOne", wait, 1, false},
        {"Wait, NotifyAll", wait, 4, true},
        {"WaitFor, NotifyOne", waitForLong, 1, false},
        {"WaitFor, NotifyAll", waitForLong, 4, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        struct Gate {
            MutualSection section;
            Condition opened;
            bool open = false;  // guarded by section, as are the rest
            bool allAsleep = false;
            int asleep = 0;
            int through = 0;
            int timedOut = 0;
        };
        const auto gate = std::make_shared<Gate>();

        Crew crew;
        for (int waiter = 0; waiter < c.waiters; ++waiter) {
            crew.Start([gate, waitOnce = c.waitOnce] {
                MutualSection::Lock lock(gate->section);
                ++gate->asleep;
                while (!gate->open) {
                    if (!waitOnce(gate->opened, lock))
                        ++gate->timedOut;
                }
                ++gate->through;
            });
        }
        crew.Start([gate, waiters = c.waiters, notifyAll = c.notifyAll] {
            for (const auto deadline = steady_clock::now() + kPatience;
                 steady_clock::now() < deadline; std::this_thread::sleep_for(milliseconds(1))) {
                MutualSection::Lock lock(gate->section);
                if (gate->asleep == waiters) {
                    gate->allAsleep = true;
                    break;
                }
            }
            {
                MutualSection::Lock lock(gate->section);
                gate->open = true;
            }
            if (notifyAll)
                gate->opened.NotifyAll();
            else
                gate->opened.NotifyOne();
        });
        ASSERT_TRUE(crew.AllReturn())
            << "a waiter kept the section while it slept, or slept on after the notify";
        EXPECT_TRUE(gate->allAsleep) << "the waiters never all went to sleep";
        EXPECT_EQ(gate->through, c.waiters);
        EXPECT_EQ(gate->timedOut, 0);
    }
}

// Long enough for a WaitFor that returns without the section to show it.
constexpr milliseconds kHold{250};

// Nothing notifies. A holder enters the section while the waiter sleeps (if
// it gets in before the waiter's time runs out) and holds it a while: the
// waiter's WaitFor runs out meanwhile, but may return only once the holder
// has left.
TEST(ConditionTest, WaitForRunsOutAndReturnsOwningTheSection)
{
    for (const std::uint32_t limit : {0u, 50u}) {
        SCOPED_TRACE(limit);
        struct Shared {
            MutualSection section;
            Condition never;
            bool waiting = false;       // guarded by section: the waiter is in WaitFor
            std::promise<void> inside;  // the waiter owns the section, about to wait
            std::future<void> waiterInside = inside.get_future();
            std::promise<void> returned;
            std::future<void> waiterReturned = returned.get_future();
            steady_clock::duration waited{};
            bool returnedWhileHeld = false;
        };
        const auto shared = std::make_shared<Shared>();

        Crew crew;
        crew.Start([shared, limit] {
            MutualSection::Lock lock(shared->section);
            shared->waiting = true;
            shared->inside.set_value();
            auto start = steady_clock::now();
            // A wakeup without a notify is allowed; it starts the wait anew.
            while (shared->never.WaitFor(lock, limit))
                start = steady_clock::now();
            shared->waited = steady_clock::now() - start;
            shared->returned.set_value();
            shared->waiting = false;
        });
        crew.Start([shared] {
            if (shared->waiterInside.wait_for(kPatience) != std::future_status::ready)
                return;
            MutualSection::Lock lock(shared->section);
            // Entered before the waiter's time ran out, or after it returned.
            if (shared->waiting)
                shared->returnedWhileHeld =
                    shared->waiterReturned.wait_for(kHold) == std::future_status::ready;
        });
        ASSERT_TRUE(crew.AllReturn()) << "WaitFor never ran out";
        EXPECT_FALSE(shared->returnedWhileHeld)
            << "WaitFor returned while another thread owned the section";
        EXPECT_GE(shared->waited, milliseconds(limit));
    }
}

}  // namespace
