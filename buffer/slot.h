#pragma once

// A producer and two consumers share a buffer of one slot, for falls, weck
// and warte. The producer puts the items 1 to 4 into the slot one by one,
// each consumer takes two; a thread that finds the slot not as it needs it
// sleeps on a condition until another thread changes the slot and
// notifies it. The slot holds 0 while it is empty.
//
// warte does it soundly: one condition for "filled", which consumers wait
// on, and one for "emptied", which the producer waits on; each waiter checks
// the slot again with `while` after it wakes. falls checks with `if`
// (its Check): a consumer that wakes takes from the slot without looking
// again, though the other consumer may have emptied it first. weck gives
// everyone one condition for both (the slot's two conditions are one):
// a single notify can wake a thread that waits for the other thing, which
// sleeps again, and the one that could go on is never woken.
//
// The work is templates over what it touches, so that racelab runs exactly
// this code on its traced twins of the section, the conditions, the slot
// and the console stream.

#include <atomic>
#include <cstdint>

#include "condition.h"
#include "console.h"
#include "deadline.h"
#include "mutual_section.h"
#include "thread.h"

// The slot and what guards it: the section over the item, and the
// conditions to wait on for it to be filled and emptied (in weck, one
// condition for both).
template <class Section, class Condition, class Item>
struct Slot {
    using Lock = typename Section::Lock;

    Section& section;
    Condition& filled;
    Condition& emptied;
    Item iItem;
};

using RealSlot = Slot<MutualSection, Condition, std::atomic<std::uint32_t>>;

// How many items the producer puts, and each consumer takes.
inline constexpr std::uint32_t kItems = 4;
inline constexpr std::uint32_t kItemsEach = 2;

// warte and weck: a waiter checks again each time it wakes.
struct CheckAgain {
    template <class Slot, class Condition, class Ready>
    static void WaitUntil(typename Slot::Lock& lock, Condition& condition, Ready ready)
    {
        while (!ready())
            condition.Wait(lock);
    }
};

// falls: a waiter checks once, before it sleeps.
struct CheckOnce {
    template <class Slot, class Condition, class Ready>
    static void WaitUntil(typename Slot::Lock& lock, Condition& condition, Ready ready)
    {
        if (!ready())
            condition.Wait(lock);
    }
};

// Puts the items 1 to kItems into the slot, each once it is empty.
template <class Check, class Slot, class Out>
void ProduceWork(Slot& slot, Out& out)
{
    for (std::uint32_t iNext = 1; iNext <= kItems; ++iNext) {
        typename Slot::Lock lock(slot.section);
        Check::template WaitUntil<Slot>(lock, slot.emptied, [&slot] {
            return slot.iItem.load(std::memory_order_relaxed) == 0;
        });
        slot.iItem.store(iNext, std::memory_order_relaxed);
        out << "Erzeuger: legt " << iNext << " ins Fach" << runtime::endl;
        slot.filled.NotifyOne();
    }
}

// Takes kItemsEach items from the slot, each once it is filled.
template <class Check, class Slot, class Out>
void ConsumeWork(Slot& slot, const char* szName, Out& out)
{
    for (std::uint32_t iTaken = 0; iTaken < kItemsEach; ++iTaken) {
        typename Slot::Lock lock(slot.section);
        Check::template WaitUntil<Slot>(
            lock, slot.filled, [&slot] { return slot.iItem.load(std::memory_order_relaxed) != 0; });
        const std::uint32_t iItem = slot.iItem.load(std::memory_order_relaxed);
        slot.iItem.store(0, std::memory_order_relaxed);
        out << szName << ": nimmt " << iItem << runtime::endl;
        slot.emptied.NotifyOne();
    }
}

// What main prints once every thread is done: what is left in the slot;
// or, when they all sleep for ever, that they do.
template <class Slot, class Out>
void PrintSlot(const Slot& slot, bool bStuck, Out& out)
{
    if (bStuck) {
        out << "Haenger: alle schlafen, und keiner weckt mehr einen anderen" << runtime::endl;
        return;
    }
    const std::uint32_t iLeft = slot.iItem.load(std::memory_order_relaxed);
    if (iLeft == 0)
        out << "Fach leer" << runtime::endl;
    else
        out << "Im Fach geblieben: " << iLeft << runtime::endl;
}

// The producer on a thread of its own.
template <class Check>
class ProducerThread : public Filox {
public:
    explicit ProducerThread(RealSlot& slot) : slot_(slot) {}

private:
    std::uint32_t Run() override
    {
        ProduceWork<Check>(slot_, runtime::cout);
        return 0;
    }

    RealSlot& slot_;
};

// A consumer on a thread of its own, with its name.
template <class Check>
class ConsumerThread : public Filox {
public:
    ConsumerThread(RealSlot& slot, const char* szName) : slot_(slot), szName_(szName) {}

private:
    std::uint32_t Run() override
    {
        ConsumeWork<Check>(slot_, szName_, runtime::cout);
        return 0;
    }

    RealSlot& slot_;
    const char* szName_;
};

// falls's, weck's and warte's main: the producer and the two consumers on
// threads of their own, which get kWorkersLimitMs to end; then what is left
// in the slot, or, when they all sleep for ever, the line that says so and
// the end of the process with kWorkersStuck. Returns main's result.
template <class ProducerCheck, class ConsumerCheck>
int RunSlot(RealSlot& slot)
{
    ProducerThread<ProducerCheck> producer(slot);
    ConsumerThread<ConsumerCheck> consumerA(slot, "Verbraucher A");
    ConsumerThread<ConsumerCheck> consumerB(slot, "Verbraucher B");

    producer.Start();
    consumerA.Start();
    consumerB.Start();

    const bool bEnded = EndWithin(kWorkersLimitMs, producer, consumerA, consumerB);
    PrintSlot(slot, !bEnded, runtime::cout);
    if (!bEnded)
        EndStuck();
    return 0;
}
