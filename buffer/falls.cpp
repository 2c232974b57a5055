// falls: warte with consumers that check the slot once, with `if`, before
// they sleep. A consumer that wakes takes what is in the slot without
// looking again, though the other consumer may have emptied it in between:
// it takes from an empty slot.

#include "slot.h"

MutualSection theSlotSection;
Condition theSlotFilled;
Condition theSlotEmptied;
RealSlot theSlot{theSlotSection, theSlotFilled, theSlotEmptied, {0}};

int main()
{
    return RunSlot<CheckAgain, CheckOnce>(theSlot);
}
