// warte: a producer puts four items into a slot, one at a time, and two
// consumers take two each. Each waits on a condition of its own while the
// slot is not as it needs it, and checks the slot again each time it wakes.

#include "deadline.h"
#include "slot.h"

MutualSection theSlotSection;
Condition theSlotFilled;
Condition theSlotEmptied;
RealSlot theSlot{theSlotSection, theSlotFilled, theSlotEmptied, {0}};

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
