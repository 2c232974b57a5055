/*
 * Builds the transfers lesson's variants: each runs a lock order from accounts.h over traced twins
 * of the two accounts, whose balances and sections are tied to the tracer's shared cells and
 * locks. That makes each read, write and lock taking a traced step. PrintEnd uses the same twins
 * to print the balances after the run.
 */
#include "lessons/transfers/variants.h"

#include <vector>

#include "accounts.h"

namespace racelab::transfers_lesson {

namespace {

using TracedAccount = Account<TracedSection, TracedCell<std::int32_t>>;

// The two accounts as each thread sees them: its own twins, bound to the
// shared cells and locks.
struct Accounts {
    // Each thread builds its own Accounts; binding to kBalanceA and kBalanceB makes every thread's
    // twins read and write the same traced balances.
    explicit Accounts(Tracer& tracer)
    {
        a.iBalance.Bind(tracer, kBalanceA);
        b.iBalance.Bind(tracer, kBalanceB);
    }
    TracedAccount a{1, "A", TracedSection(kSectionA), {}};
    TracedAccount b{2, "B", TracedSection(kSectionB), {}};
};

template <class Order>
std::vector<Body> Transfers()
{
    // The two bodies pass the accounts in opposite order, a then b and b then a, each with its own
    // amount and label; the Order parameter alone decides which lock each takes first.
    return {[](Tracer& tracer, runtime::RandomSequence&) {
                Accounts accounts(tracer);
                TracedStream out(tracer);
                TransferWork<Order>(accounts.a, accounts.b, kFirstAmount, "Ueberweisung 1", out);
            },
            [](Tracer& tracer, runtime::RandomSequence&) {
                Accounts accounts(tracer);
                TracedStream out(tracer);
                TransferWork<Order>(accounts.b, accounts.a, kSecondAmount, "Ueberweisung 2", out);
            }};
}

}  // namespace

std::span<const Variant> Variants()
{
    // Built once on first call; the span returned points into this static vector.
    static const std::vector<Variant> variants{
        {"source-first", "each transfer locks its source first (kreuz)", "kreuz",
         Transfers<SourceFirst>(), 0, ", each locking its source first", ""},
        {"lower-first", "each transfer locks the account with the lower number first (reihe)",
         "reihe", Transfers<LowerNumberFirst>(), 0, ", with one lock order",
         "The one order keeps the transfers from each holding a lock that the other waits for."},
    };
    return variants;
}

void PrintEnd(Tracer& tracer, bool deadlocked)
{
    // Fresh twins bound to the same cells read the balances as the run left them.
    Accounts accounts(tracer);
    TracedStream out(tracer);
    PrintBalances(accounts.a, accounts.b, deadlocked, out);
}

}  // namespace racelab::transfers_lesson
