// falls: warte with consumers that check the slot once, with `if`, before
// they sleep. A consumer that wakes takes what is in the slot without
// looking again, though the other consumer may have emptied it in between:
// it takes from an empty slot.

#include "deadline.h"
#include "slot.h"

MutualSection theSlotSection;
Condition theSlotFilled;
Condition theSlotEmptied;
RealSlot theSlot{theSlotSection, theSlotFilled, theSlotEmptied, {0}};

int main()
{
    ProducerThread<CheckAgain> producer(theSlot);
    ConsumerThread<CheckOnce> consumerA(theSlot, "Verbraucher A");
    ConsumerThread<CheckOnce> consumerB(theSlot, "Verbraucher B");

    producer.Start();
    consumerA.Start();
    consumerB.Start();

    const bool bEnded = EndWithin(kWorkersLimitMs, producer, consumerA, consumerB);
    PrintSlot(theSlot, !bEnded, runtime::cout);
    if (!bEnded)
        EndStuck();
    return 0;
}
