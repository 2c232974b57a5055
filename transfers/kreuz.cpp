// kreuz: two transfers between two accounts, one each way, each taking its
// source's critical section first and then its target's. Taken in opposite
// orders, each section can be held by one transfer that waits for the
// other's for ever: main notices that its transfers have not ended in time,
// says so, and ends the program with an exit status of its own.

#include "accounts.h"

RealAccount theAccountA{1, "A", {}, {kOpeningBalance}};
RealAccount theAccountB{2, "B", {}, {kOpeningBalance}};

int main()
{
    return RunTransfers<SourceFirst>(theAccountA, theAccountB);
}
