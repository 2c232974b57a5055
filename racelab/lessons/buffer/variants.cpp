/*
 * Builds the buffer lesson's three variants, each as three thread bodies: one producer and two
 * consumers, labelled "Verbraucher A" and "Verbraucher B". Each body makes its own TracedSlotOf on
 * the tracer it is given. Those twins share state only through the ids they carry: the item cell,
 * the section lock and the condition ids. A variant differs in two things: whether the consumers
 * check once or again, and whether one condition stands for both filled and emptied. PrintEnd
 * builds the same kind of view to print the slot once the threads are done or stuck.
 */
#include "lessons/buffer/variants.h"

#include <vector>

#include "slot.h"

namespace racelab::buffer_lesson {

namespace {

using TracedSlot = Slot<TracedSection, TracedCondition, TracedCell<>>;

// The slot as each thread sees it: its own twins, bound to the shared cell,
// lock and conditions; with one condition for both where OneCondition.
template <bool OneCondition>
struct TracedSlotOf {
    // Binding the slot's item to kItem makes each twin's reads and writes of it count as the one
    // shared cell in the trace.
    explicit TracedSlotOf(Tracer& tracer) { slot.iItem.Bind(tracer, kItem); }
    TracedSection section{kSection};
    // With OneCondition this condition carries the id kFilledOrEmptied and also serves as
    // "emptied" below, so every notify and wait goes through one condition.
    TracedCondition filled{OneCondition ? kFilledOrEmptied : kFilled};
    TracedCondition emptied{kEmptied};
    // slot is declared last because it refers to section, filled and emptied, and members are
    // built in declaration order; moving it up would bind references to members not yet
    // constructed.
    TracedSlot slot{section, filled, OneCondition ? filled : emptied, {}};
};

template <class Check, bool OneCondition>
std::vector<Body> ProducerAndConsumers()
{
    return {[](Tracer& tracer, runtime::RandomSequence&) {
                TracedSlotOf<OneCondition> of(tracer);
                TracedStream out(tracer);
                // The producer always checks again, whatever Check is; only the consumers differ
                // between the variants.
                ProduceWork<CheckAgain>(of.slot, out);
            },
            [](Tracer& tracer, runtime::RandomSequence&) {
                TracedSlotOf<OneCondition> of(tracer);
                TracedStream out(tracer);
                ConsumeWork<Check>(of.slot, "Verbraucher A", out);
            },
            [](Tracer& tracer, runtime::RandomSequence&) {
                TracedSlotOf<OneCondition> of(tracer);
                TracedStream out(tracer);
                ConsumeWork<Check>(of.slot, "Verbraucher B", out);
            }};
}

}  // namespace

std::span<const Variant> Variants()
{
    // Static, so the bodies are built once and the returned span stays valid for the rest of the
    // program.
    static const std::vector<Variant> variants{
        {"if", "consumers that check once, with if (falls)", "falls",
         ProducerAndConsumers<CheckOnce, false>(), 0, ", whose consumers check with if", ""},
        {"one-condition", "one condition for everyone, notified one at a time (weck)", "weck",
         ProducerAndConsumers<CheckAgain, true>(), 0, ", with one condition for everyone", ""},
        {"while", "two conditions, each waiter checks again with while (warte)", "warte",
         ProducerAndConsumers<CheckAgain, false>(), 0, ", checking again after each wait",
         "Each waiter checks again, and each condition wakes only threads that wait for what it "
         "says."},
    };
    return variants;
}

void PrintEnd(Tracer& tracer, bool deadlocked)
{
    // Two conditions are enough here: the view is only handed to PrintSlot, and its item is bound
    // to the same kItem cell the threads used.
    TracedSlotOf<false> of(tracer);
    TracedStream out(tracer);
    PrintSlot(of.slot, deadlocked, out);
}

}  // namespace racelab::buffer_lesson
