// ganz: spalt with one critical section over each withdrawal's check and
// the taking of its money, so that no other withdrawal comes between them
// and the balance never goes below zero.

#include "withdrawals.h"

RealAccount theAccount{{}, {kOpeningBalance}};

int main()
{
    return RunWithdrawals<OneSection>(theAccount);
}
