// weck: warte with one condition for everyone. A notify meant for the
// producer can wake a consumer, which finds the slot empty and sleeps
// again, while the producer sleeps on: all can end asleep, each waiting to
// be woken by another. main notices that its threads have not ended in
// time, says so, and ends the program with an exit status of its own.

#include "deadline.h"
#include "slot.h"

MutualSection _slotSection;
// One condition for both: the slot filled and the slot emptied.
Condition _slotChanged;
RealSlot _slot{_slotSection, _slotChanged, _slotChanged, {0}};

int main()
{
    ProducerThread<CheckAgain> producer(_slot);
    ConsumerThread<CheckAgain> consumerA(_slot, "Verbraucher A");
    ConsumerThread<CheckAgain> consumerB(_slot, "Verbraucher B");

    producer.Start();
    consumerA.Start();
    consumerB.Start();

    const bool bEnded = EndWithin(kWorkersLimitMs, producer, consumerA, consumerB);
    PrintSlot(_slot, !bEnded, runtime::cout);
    if (!bEnded)
        EndStuck();
    return 0;
}
