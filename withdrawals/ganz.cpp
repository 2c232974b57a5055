// ganz: spalt with one critical section over each withdrawal's check and
// the taking of its money, so that no other withdrawal comes between them
// and the balance never goes below zero.

#include "withdrawals.h"

RealAccount _account{{}, {kOpeningBalance}};

int main()
{
    WithdrawalThread<OneSection> first(_account, kAmount, "Abhebung 1");
    WithdrawalThread<OneSection> second(_account, kAmount, "Abhebung 2");

    first.Start();
    second.Start();

    first.WaitForExit(Filox::kNoTimeLimit);
    second.WaitForExit(Filox::kNoTimeLimit);
    PrintBalance(_account, runtime::cout);
    return 0;
}
