/*
 * Explores each of a lesson's variants on its own and collects its schedule count, its distinct
 * outputs, how many of those the reference program also prints, and the fewest preemptions and
 * simplest schedule for each damage kind. The reference outputs are hashed once, and every
 * variant's search counts against that one set.
 */
#include "tell/lock_table.h"

#include <unordered_set>

namespace racelab {

std::set<std::string> ReferencePrints(const Lesson& lesson)
{
    if (const std::set<std::string>* outputs = lesson.ReferenceOutputs())
        return *outputs;
    ExploreOptions options;
    options.keepOutputs = true;
    Growth growth;
    growth.from = lesson.Reference().preemptions;
    // Without outputs worked out by the lesson, the reference is explored with a growing
    // preemption bound that starts at its own setting and goes up to 12.
    growth.most = 12;
    return ExploreGrowing(lesson.SetupOf(lesson.Reference()), options, growth).explored.outputs;
}

std::vector<VariantFacts> ExploreEachVariant(const Lesson& lesson, unsigned threads)
{
    std::unordered_set<TextHash, TextHashHasher> allowed;
    for (const std::string& output : ReferencePrints(lesson))
        allowed.insert(HashText(output));

    const std::size_t kinds = lesson.Kinds().size();
    std::vector<VariantFacts> table;
    for (const Variant& variant : lesson.Variants()) {
        ExploreOptions options;
        options.threads = threads;
        options.counted = &allowed;
        Growth growth{2, 6, false, kinds};
        // Lessons that explore every schedule replace the growing bound with kUntilEverySchedule.
        if (lesson.ExploresEverySchedule())
            growth = kUntilEverySchedule;
        const Grown grown = ExploreGrowing(lesson.SetupOf(variant), options, growth);
        const Explored& explored = grown.explored;
        VariantFacts facts;
        facts.variant = &variant;
        facts.fewest = FewestIn(grown, kinds);
        facts.schedules = explored.SchedulesUpTo(grown.maxPreemptions);
        facts.outputs = explored.distinctOutputs;
        facts.allowed = explored.countedOutputs;
        facts.outputsDigest = explored.outputsDigest;
        facts.invariantHeld = explored.invariantBroken == 0;
        facts.simplest = explored.simplest;
        table.push_back(facts);
    }
    return table;
}

}  // namespace racelab
