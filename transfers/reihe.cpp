// reihe: kreuz with one order for the locks. Each transfer takes the
// section of the account with the lower number first, so both take them in
// the same order, and neither can hold one while it waits for the other's.

#include "accounts.h"

RealAccount theAccountA{1, "A", {}, {kOpeningBalance}};
RealAccount theAccountB{2, "B", {}, {kOpeningBalance}};

int main()
{
    return RunTransfers<LowerNumberFirst>(theAccountA, theAccountB);
}
