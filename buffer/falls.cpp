// falls: warte with consumers that check the slot once, with `if`, before
// they sleep. A consumer that wakes takes what is in the slot without
// looking again, though the other consumer may have emptied it in between:
// it takes from an empty slot.

#include "deadline.h"
#include "slot.h"

MutualSection _slotSection;
Condition _slotFilled;
Condition _slotEmptied;
RealSlot _slot{_slotSection, _slotFilled, _slotEmptied, {0}};

int main()
{
    ProducerThread<CheckAgain> producer(_slot);
    ConsumerThread<CheckOnce> consumerA(_slot, "Verbraucher A");
    ConsumerThread<CheckOnce> consumerB(_slot, "Verbraucher B");

    producer.Start();
    consumerA.Start();
    consumerB.Start();

    const bool bEnded = EndWithin(kWorkersLimitMs, producer, consumerA, consumerB);
    PrintSlot(_slot, !bEnded, runtime::cout);
    if (!bEnded)
        EndStuck();
    return 0;
}
