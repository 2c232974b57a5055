// ganz: spalt with one critical section over each withdrawal's check and
// the taking of its money, so that no other withdrawal comes between them
// and the balance never goes below zero.

#include "withdrawals.h"

RealAccount theAccount{{}, {kOpeningBalance}};

int main()
{
    WithdrawalThread<OneSection> first(theAccount, kAmount, "Abhebung 1");
    WithdrawalThread<OneSection> second(theAccount, kAmount, "Abhebung 2");

    first.Start();
    second.Start();

    first.WaitForExit(Filox::kNoTimeLimit);
    second.WaitForExit(Filox::kNoTimeLimit);
    PrintBalance(theAccount, runtime::cout);
    return 0;
}
