/*
 * Turns each variant's explored facts into a line of the locks table and a sentence on what that
 * variant teaches. TellLocks builds the header from the lesson's damage kinds, then one row per
 * VariantFacts in table order, padding each field to the header's widths. Teaches picks the
 * variant's simplest damaging schedule in challenge order, replays it with TraceCauses and tells
 * its cause. A row matching the first row's outputs is told as the same instead.
 */
#include "tell/lock_lessons.h"

#include <algorithm>

#include "causes/words.h"
#include "tell/figures.h"

namespace racelab {

namespace {

std::string Searched(const VariantFacts& facts)
{
    // "all" when the search covered every schedule, otherwise the bound it reached, as "K<=2".
    return facts.fewest.complete ? "all" : "K<=" + std::to_string(facts.fewest.searched);
}

std::string Scope(const VariantFacts& facts)
{
    return facts.fewest.complete ? "at all"
                                 : "with at most " +
            Counted(static_cast<std::uint64_t>(facts.fewest.searched), "preemption", "preemptions");
}

// What the variant teaches, from its own row and, where it damages
// anything, from the causes of its simplest damaging schedule.
std::string Teaches(const Lesson& lesson, std::size_t allowed, const VariantFacts& facts,
                    const VariantFacts& first)
{
    const Variant& variant = *facts.variant;
    const LessonWords& words = lesson.Words();
    const std::string reference(lesson.Reference().program);
    const std::size_t kinds = lesson.Kinds().size();
    std::optional<Schedule> simplest;
    int damage = 0;
    std::vector<std::string> never;
    for (std::size_t kind = 0; kind < kinds; ++kind)
        if (!facts.simplest[kind])
            never.push_back(lesson.Kinds()[kind].name);
    // The first kind in challenge order that has a schedule is the one told, so that order decides
    // which damage a variant's lesson speaks of.
    for (const int kind : lesson.ChallengeOrder()) {
        if (const auto& schedule = facts.simplest[static_cast<std::size_t>(kind)]) {
            simplest = schedule;
            damage = kind;
            break;
        }
    }

    if (!simplest) {
        std::string text = "No schedule " + Scope(facts) + " damages anything, and ";
        if (facts.allowed < facts.outputs)
            return text + "yet some outputs are not " + reference + "'s.";
        text += "every output is one that " + std::string(words.referenceAllows);
        // Only a complete search can claim how many reference outputs are reached: with 3 of 4
        // found, the lock is said to order more than it needs.
        if (facts.fewest.complete && facts.allowed == allowed)
            return text + ": exactly its " + Grouped(allowed) + ".";
        if (facts.fewest.complete)
            return text + ", but only " + Grouped(facts.allowed) + " of its " + Grouped(allowed) +
                ": the lock orders more than it needs to.";
        return text + ".";
    }
    // The match goes by count, digest and search bound against the table's first row, and the
    // address check keeps the first row from matching itself.
    if (&facts != &first && facts.outputs == first.outputs &&
        facts.outputsDigest == first.outputsDigest &&
        facts.fewest.searched == first.fewest.searched)
        return "The same " + Grouped(facts.outputs) + " outputs " + std::string(words.asFirstRow) +
            ", " + Scope(facts) + ": " + std::string(words.sameAsFirstRow) + ".";

    std::string text;
    // Missing kinds are listed, as "A, B or C", only when some but not every kind is missing.
    const bool someNever = !never.empty() && never.size() < kinds;
    if (someNever) {
        text = "No schedule " + Scope(facts) + " shows ";
        for (std::size_t i = 0; i < never.size(); ++i)
            text += (i == 0 ? "" : i + 1 == never.size() ? " or " : ", ") + never[i];
        text += ". But ";
    } else {
        text = "Every kind of damage shows. ";
    }
    const CausedRun run = TraceCauses(lesson, variant, *simplest);
    const Cause* cause = CauseOf(run.causes, damage);
    text += std::string(someNever ? "the" : "The") + " simplest schedule that shows " +
        lesson.Kind(damage).name + " (" + Describe(*simplest, lesson.ThreadNames()) + ")";
    // CauseOf gives null when the told damage has no single cause, and the sentence says so
    // instead.
    if (cause == nullptr)
        return text + ", from more than one cause.";
    return text + ": " + lesson.TellCause(run.traced, *cause);
}

}  // namespace

LockLessons TellLocks(const Lesson& lesson, const std::vector<VariantFacts>& table)
{
    const LessonWords& words = lesson.Words();
    const std::string reference(lesson.Reference().program);
    const std::size_t allowed = ReferencePrints(lesson).size();
    LockLessons told;
    told.intro = std::string(words.tableIntro);
    // The widths 15, 9, 12, 10, 9 and 9 per kind must match the row lines below, or the columns
    // drift.
    told.header = LeftAligned(words.variantColumn, 15) + RightAligned("searched", 9) +
        RightAligned("schedules", 12) + RightAligned("outputs", 10) +
        RightAligned(reference + "'s", 9) + "   ";
    for (const DamageKind& kind : lesson.Kinds())
        told.header += RightAligned(kind.column, 9);
    for (const VariantFacts& facts : table) {
        LockLessons::Row row;
        row.variant = facts.variant->name;
        row.line = LeftAligned(facts.variant->name, 15) + RightAligned(Searched(facts), 9) +
            RightAligned(Grouped(facts.schedules), 12) + RightAligned(Grouped(facts.outputs), 10) +
            RightAligned(facts.allowed == facts.outputs ? "all" : Grouped(facts.allowed), 9) +
            "   ";
        for (std::size_t kind = 0; kind < lesson.Kinds().size(); ++kind) {
            const int fewest = facts.fewest.Of(static_cast<int>(kind));
            // A negative fewest means no schedule showed that kind, shown as "-".
            row.line += RightAligned(fewest < 0 ? "-" : std::to_string(fewest), 9);
        }
        row.lesson = std::string(facts.variant->name) + ", " + std::string(facts.variant->title) +
            ": " + Teaches(lesson, allowed, facts, table.front());
        row.fewest = facts.fewest;
        if (!facts.invariantHeld)
            row.broken = "BROKEN: " + std::string(words.brokenInTable) + ".";
        told.rows.push_back(std::move(row));
    }
    std::vector<std::string> columns;
    for (const DamageKind& kind : lesson.Kinds())
        columns.push_back(kind.column + ", " + kind.brief);
    told.legend = reference + "'s: how many of the outputs are ones that " +
        std::string(words.referenceAllows) +
        ". Under each kind of damage, the fewest preemptions with which a schedule shows it, - "
        "when none does: " +
        Joined(columns, "; ") + ".";
    return told;
}

}  // namespace racelab
