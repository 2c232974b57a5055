// warte: a producer puts four items into a slot, one at a time, and two
// consumers take two each. Each waits on a condition of its own while the
// slot is not as it needs it, and checks the slot again each time it wakes.

#include "slot.h"

MutualSection theSlotSection;
Condition theSlotFilled;
Condition theSlotEmptied;
RealSlot theSlot{theSlotSection, theSlotFilled, theSlotEmptied, {0}};

int main()
{
    return RunSlot<CheckAgain, CheckAgain>(theSlot);
}
