// reihe: kreuz with one order for the locks. Each transfer takes the
// section of the account with the lower number first, so both take them in
// the same order, and neither can hold one while it waits for the other's.

#include "accounts.h"
#include "deadline.h"

RealAccount theAccountA{1, "A", {}, {kOpeningBalance}};
RealAccount theAccountB{2, "B", {}, {kOpeningBalance}};

int main()
{
    TransferThread<LowerNumberFirst> first(theAccountA, theAccountB, kFirstAmount,
                                           "Ueberweisung 1");
    TransferThread<LowerNumberFirst> second(theAccountB, theAccountA, kSecondAmount,
                                            "Ueberweisung 2");

    first.Start();
    second.Start();

    const bool bEnded = EndWithin(kWorkersLimitMs, first, second);
    PrintBalances(theAccountA, theAccountB, !bEnded, runtime::cout);
    if (!bEnded)
        EndStuck();
    return 0;
}
