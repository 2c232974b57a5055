// spalt: two withdrawals from one account, each checking the balance in
// one critical section and taking its money in a second. Every access to
// the balance is locked, yet both checks can pass before either takes its
// money, and the balance goes below zero.

#include "withdrawals.h"

RealAccount theAccount{{}, {kOpeningBalance}};

int main()
{
    return RunWithdrawals<TwoSections>(theAccount);
}
