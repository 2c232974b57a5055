// weck: warte with one condition for everyone. A notify meant for the
// producer can wake a consumer, which finds the slot empty and sleeps
// again, while the producer sleeps on: all can end asleep, each waiting to
// be woken by another. main notices that its threads have not ended in
// time, says so, and ends the program with an exit status of its own.

#include "deadline.h"
#include "slot.h"

MutualSection theSlotSection;
// One condition for both: the slot filled and the slot emptied.
Condition theSlotChanged;
RealSlot theSlot{theSlotSection, theSlotChanged, theSlotChanged, {0}};

int main()
{
    ProducerThread<CheckAgain> producer(theSlot);
    ConsumerThread<CheckAgain> consumerA(theSlot, "Verbraucher A");
    ConsumerThread<CheckAgain> consumerB(theSlot, "Verbraucher B");

    producer.Start();
    consumerA.Start();
    consumerB.Start();

    const bool bEnded = EndWithin(kWorkersLimitMs, producer, consumerA, consumerB);
    PrintSlot(theSlot, !bEnded, runtime::cout);
    if (!bEnded)
        EndStuck();
    return 0;
}
