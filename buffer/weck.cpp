// weck: warte with one condition for everyone. A notify meant for the
// producer can wake a consumer, which finds the slot empty and sleeps
// again, while the producer sleeps on: all can end asleep, each waiting to
// be woken by another. main notices that its threads have not ended in
// time, says so, and ends the program with an exit status of its own.

#include "slot.h"

MutualSection theSlotSection;
// One condition for both: the slot filled and the slot emptied.
Condition theSlotChanged;
RealSlot theSlot{theSlotSection, theSlotChanged, theSlotChanged, {0}};

int main()
{
    return RunSlot<CheckAgain, CheckAgain>(theSlot);
}
