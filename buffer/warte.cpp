// warte: a producer puts four items into a slot, one at a time, and two
// consumers take two each. Each waits on a condition of its own while the
// slot is not as it needs it, and checks the slot again each time it wakes.

#include "deadline.h"
#include "slot.h"

MutualSection _slotSection;
Condition _slotFilled;
Condition _slotEmptied;
RealSlot _slot{_slotSection, _slotFilled, _slotEmptied, {0}};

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
