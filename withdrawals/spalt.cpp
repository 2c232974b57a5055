// spalt: two withdrawals from one account, each checking the balance in
// one critical section and taking its money in a second. Every access to
// the balance is locked, yet both checks can pass before either takes its
// money, and the balance goes below zero.

#include "withdrawals.h"

RealAccount theAccount{{}, {kOpeningBalance}};

int main()
{
    WithdrawalThread<TwoSections> first(theAccount, kAmount, "Abhebung 1");
    WithdrawalThread<TwoSections> second(theAccount, kAmount, "Abhebung 2");

    first.Start();
    second.Start();

    first.WaitForExit(Filox::kNoTimeLimit);
    second.WaitForExit(Filox::kNoTimeLimit);
    PrintBalance(theAccount, runtime::cout);
    return 0;
}
