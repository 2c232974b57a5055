/*
 * Builds the withdrawals lesson's variants: both threads withdraw kAmount from one account, under
 * the section scheme that Sections picks. They work on traced twins whose balance and section
 * stand for the shared cell and lock. PrintEnd makes a fresh twin to print the final balance.
 */
#include "lessons/withdrawals/variants.h"

#include <vector>

#include "withdrawals.h"

namespace racelab::withdrawals_lesson {

namespace {

using TracedAccount = Account<TracedSection, TracedCell<std::int32_t>>;

// The account as each thread sees it: its own twin, bound to the shared
// cell and lock.
struct TracedAccountOf {
    // Binding ties each thread's twin to the one shared balance cell, so both withdrawals read and
    // write the same traced value.
    explicit TracedAccountOf(Tracer& tracer) { account.iBalance.Bind(tracer, kBalance); }
    TracedAccount account{TracedSection(kSection), {}};
};

template <class Sections>
std::vector<Body> Withdrawals()
{
    // The two bodies differ only in their label; the same amount comes off the same account.
    return {[](Tracer& tracer, runtime::RandomSequence&) {
                TracedAccountOf of(tracer);
                TracedStream out(tracer);
                Sections::Withdraw(of.account, kAmount, "Abhebung 1", out);
            },
            [](Tracer& tracer, runtime::RandomSequence&) {
                TracedAccountOf of(tracer);
                TracedStream out(tracer);
                Sections::Withdraw(of.account, kAmount, "Abhebung 2", out);
            }};
}

}  // namespace

std::span<const Variant> Variants()
{
    static const std::vector<Variant> variants{
        {"two-sections", "the check and the taking in two sections (spalt)", "spalt",
         Withdrawals<TwoSections>(), 0, ", checking and taking in two sections", ""},
        {"one-section", "one section over the check and the taking (ganz)", "ganz",
         Withdrawals<OneSection>(), 0, ", with one section over each withdrawal",
         "The one section keeps the other withdrawal out between a check and the taking it "
         "allows."},
    };
    return variants;
}

// The balance is printed without regard to the deadlock flag.
void PrintEnd(Tracer& tracer, bool)
{
    TracedAccountOf of(tracer);
    TracedStream out(tracer);
    PrintBalance(of.account, out);
}

}  // namespace racelab::withdrawals_lesson
