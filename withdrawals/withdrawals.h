#pragma once

// One account and two withdrawals from it, for spalt and ganz. A withdrawal
// checks that the balance covers its amount and then takes the amount;
// every read and write of the balance holds the account's critical section.
// What the programs differ in is how many sections a withdrawal holds
// (its Sections). spalt checks in one and takes the money in a second: the
// other withdrawal can take its money in between, and the check no longer
// holds when the money is taken, so the balance can go below zero. ganz
// holds one section over the check and the taking, so a check is true
// until its money is taken.
//
// The withdrawals are templates over what they touch, so that racelab runs
// exactly this code on its traced twins of the section, the balance and the
// console stream.

#include <atomic>
#include <cstdint>

#include "console.h"
#include "mutual_section.h"
#include "thread.h"

// The account: its balance and the section that guards it.
template <class Section, class Balance>
struct Account {
    using Lock = typename Section::Lock;

    Section section;
    Balance iBalance;
};

// The program's account: a critical section and a relaxed atomic balance,
// which the section alone keeps consistent.
using RealAccount = Account<MutualSection, std::atomic<std::int32_t>>;

// The balance when a program starts, and what each withdrawal takes: each
// alone is covered, both together are not.
inline constexpr std::int32_t kOpeningBalance = 100;
inline constexpr std::int32_t kAmount = 80;

// Whether the balance covers the amount; says which, under the section
// that the caller holds.
template <class Account, class Out>
bool Covers(const Account& account, std::int32_t iAmount, const char* szName, Out& out)
{
    const bool bCovered = account.iBalance.load(std::memory_order_relaxed) >= iAmount;
    out << szName << ": " << iAmount << (bCovered ? " gedeckt" : " nicht gedeckt") << runtime::endl;
    return bCovered;
}

// Takes the amount and says what is left, under the section that the
// caller holds.
template <class Account, class Out>
void Take(Account& account, std::int32_t iAmount, const char* szName, Out& out)
{
    const std::int32_t iLeft = account.iBalance.load(std::memory_order_relaxed) - iAmount;
    account.iBalance.store(iLeft, std::memory_order_relaxed);
    out << szName << ": " << iAmount << " abgehoben, Kontostand " << iLeft << runtime::endl;
}

// spalt: the check in one section, the taking in another.
struct TwoSections {
    template <class Account, class Out>
    static void Withdraw(Account& account, std::int32_t iAmount, const char* szName, Out& out)
    {
        bool bCovered;
        {
            const typename Account::Lock lock(account.section);
            bCovered = Covers(account, iAmount, szName, out);
        }
        if (!bCovered)
            return;
        const typename Account::Lock lock(account.section);
        Take(account, iAmount, szName, out);
    }
};

// ganz: one section over the check and the taking.
struct OneSection {
    template <class Account, class Out>
    static void Withdraw(Account& account, std::int32_t iAmount, const char* szName, Out& out)
    {
        const typename Account::Lock lock(account.section);
        if (Covers(account, iAmount, szName, out))
            Take(account, iAmount, szName, out);
    }
};

// What main prints once both withdrawals are done.
template <class Account, class Out>
void PrintBalance(const Account& account, Out& out)
{
    out << "Kontostand: " << account.iBalance.load(std::memory_order_relaxed) << runtime::endl;
}

// A withdrawal on a thread of its own, with its account, amount and name
// as its inputs.
template <class Sections>
class WithdrawalThread : public Filox {
public:
    WithdrawalThread(RealAccount& account, std::int32_t iAmount, const char* szName)
        : account_(account), iAmount_(iAmount), szName_(szName)
    {
    }

private:
    std::uint32_t Run() override
    {
        Sections::Withdraw(account_, iAmount_, szName_, runtime::cout);
        return 0;
    }

    RealAccount& account_;
    std::int32_t iAmount_;
    const char* szName_;
};

// spalt's and ganz's main: the two withdrawals on threads of their own, and
// the balance once both are done. Returns main's result.
template <class Sections>
int RunWithdrawals(RealAccount& account)
{
    WithdrawalThread<Sections> first(account, kAmount, "Abhebung 1");
    WithdrawalThread<Sections> second(account, kAmount, "Abhebung 2");

    first.Start();
    second.Start();

    first.WaitForExit(Filox::kNoTimeLimit);
    second.WaitForExit(Filox::kNoTimeLimit);
    PrintBalance(account, runtime::cout);
    return 0;
}
