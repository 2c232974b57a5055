#pragma once

// Two accounts and two transfers between them, one each way, for kreuz and
// reihe. Each account has a critical section of its own, and a transfer
// holds both accounts' sections while it moves the money, so no update is
// ever lost; what the two programs differ in is the order in which a
// transfer takes the two sections (its Order). kreuz takes its source's
// first, then its target's: the two transfers take them in opposite orders,
// and each can hold one section and wait for the other's for ever. reihe
// takes the section of the account with the lower number first, whichever
// it is: one order for both transfers, so neither can hold what the other
// needs while it waits.
//
// The transfers are templates over what they touch, so that racelab runs
// exactly this code on its traced twins of the sections, the balances and
// the console stream.

#include <atomic>
#include <cstdint>

#include "console.h"
#include "deadline.h"
#include "mutual_section.h"
#include "thread.h"

// An account: its number, its name as printed, its balance, and the
// section that guards the balance.
template <class Section, class Balance>
struct Account {
    using Lock = typename Section::Lock;

    int iNumber;
    const char* szName;
    Section section;
    Balance iBalance;
};

// The programs' accounts: a critical section and a relaxed atomic balance,
// which the sections alone keep consistent.
using RealAccount = Account<MutualSection, std::atomic<std::int32_t>>;

// Each account's balance when a program starts, and what each transfer
// moves.
inline constexpr std::int32_t kOpeningBalance = 100;
inline constexpr std::int32_t kFirstAmount = 30;
inline constexpr std::int32_t kSecondAmount = 20;

// kreuz: a transfer locks its source first.
struct SourceFirst {
    template <class Account>
    static bool TakesFirst(const Account&, const Account&)
    {
        return true;
    }
};

// reihe: a transfer locks the account with the lower number first.
struct LowerNumberFirst {
    template <class Account>
    static bool TakesFirst(const Account& source, const Account& target)
    {
        return source.iNumber < target.iNumber;
    }
};

// Moves the amount from one account to the other, both locked, and says so.
template <class Account, class Out>
void Move(Account& source, Account& target, std::int32_t iAmount, const char* szName, Out& out)
{
    source.iBalance.store(source.iBalance.load(std::memory_order_relaxed) - iAmount,
                          std::memory_order_relaxed);
    target.iBalance.store(target.iBalance.load(std::memory_order_relaxed) + iAmount,
                          std::memory_order_relaxed);
    out << szName << ": " << iAmount << " von " << source.szName << " nach " << target.szName
        << runtime::endl;
}

// Takes the two accounts' sections in the Order's order, the first
// announced once it is held (in the same words in either order, so that
// what the two programs print differs only where kreuz deadlocks), and
// moves the amount.
template <class Order, class Account, class Out>
void TransferWork(Account& source, Account& target, std::int32_t iAmount, const char* szName,
                  Out& out)
{
    const bool bSourceFirst = Order::TakesFirst(source, target);
    Account& first = bSourceFirst ? source : target;
    Account& second = bSourceFirst ? target : source;
    const typename Account::Lock firstLock(first.section);
    out << szName << ": erstes Konto gesperrt" << runtime::endl;
    const typename Account::Lock secondLock(second.section);
    Move(source, target, iAmount, szName, out);
}

// What main prints once both transfers are done: each balance and their
// sum, which the transfers must not change; or, when they wait for each
// other for ever, that they do.
template <class Account, class Out>
void PrintBalances(const Account& a, const Account& b, bool bStuck, Out& out)
{
    if (bStuck) {
        out << "Verklemmung: jede Ueberweisung wartet auf ein Konto, das die andere gesperrt hat"
            << runtime::endl;
        return;
    }
    const std::int32_t iA = a.iBalance.load(std::memory_order_relaxed);
    const std::int32_t iB = b.iBalance.load(std::memory_order_relaxed);
    out << "Konto " << a.szName << ": " << iA << ", Konto " << b.szName << ": " << iB
        << ", Summe: " << iA + iB << runtime::endl;
}

// A transfer on a thread of its own, with its accounts, amount and name as
// its inputs.
template <class Order, class Account>
class TransferThread : public Filox {
public:
    TransferThread(Account& source, Account& target, std::int32_t iAmount, const char* szName)
        : source_(source), target_(target), iAmount_(iAmount), szName_(szName)
    {
    }

private:
    std::uint32_t Run() override
    {
        TransferWork<Order>(source_, target_, iAmount_, szName_, runtime::cout);
        return 0;
    }

    Account& source_;
    Account& target_;
    std::int32_t iAmount_;
    const char* szName_;
};

// kreuz's and reihe's main: the two transfers, one each way, on threads of
// their own, which get kWorkersLimitMs to end; then the balances, or, when
// the transfers wait for each other, the line that says so and the end of
// the process with kWorkersStuck. Returns main's result.
template <class Order, class Account>
int RunTransfers(Account& a, Account& b)
{
    TransferThread<Order, Account> first(a, b, kFirstAmount, "Ueberweisung 1");
    TransferThread<Order, Account> second(b, a, kSecondAmount, "Ueberweisung 2");

    first.Start();
    second.Start();

    const bool bEnded = EndWithin(kWorkersLimitMs, first, second);
    PrintBalances(a, b, !bEnded, runtime::cout);
    if (!bEnded)
        EndStuck();
    return 0;
}
