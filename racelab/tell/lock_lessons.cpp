#include "tell/lock_lessons.h"

#include <algorithm>

#include "causes/causes.h"
#include "causes/telling.h"
#include "search/locked_outputs.h"
#include "tell/figures.h"

namespace racelab {

namespace {

std::string Searched(const PlacementFacts& facts)
{
    return facts.fewest.complete ? "all" : "K<=" + std::to_string(facts.fewest.searched);
}

std::string Scope(const PlacementFacts& facts)
{
    return facts.fewest.complete ? "at all"
                                 : "with at most " +
            Counted(static_cast<std::uint64_t>(facts.fewest.searched), "preemption", "preemptions");
}

// What the placement teaches, from its own row and, where it damages
// anything, from the causes of its simplest damaging schedule.
std::string Lesson(const PlacementFacts& facts, const PlacementFacts& none)
{
    const Placement& placement = *facts.placement;
    const std::size_t allowed = LockedOutputs().size();
    std::optional<Schedule> simplest;
    Damage damage = Damage::LineOrder;
    std::vector<std::string> never;
    for (int kind = 0; kind < kDamageKinds; ++kind)
        if (!facts.simplest[static_cast<std::size_t>(kind)])
            never.emplace_back(DamageText(static_cast<Damage>(kind)));
    for (const Damage kind : kDamageByLesson) {
        if (const auto& schedule = facts.simplest[static_cast<std::size_t>(kind)]) {
            simplest = schedule;
            damage = kind;
            break;
        }
    }

    if (!simplest) {
        std::string text = "No schedule " + Scope(facts) + " damages anything, and ";
        if (facts.allowed < facts.outputs)
            return text + "yet some outputs are not mutu's.";
        text += "every output is one that mutu's lock allows";
        if (facts.fewest.complete && facts.allowed == allowed)
            return text + ": exactly its " + Grouped(allowed) + ".";
        if (facts.fewest.complete)
            return text + ", but only " + Grouped(facts.allowed) + " of its " + Grouped(allowed) +
                ": the lock orders more than it needs to.";
        return text + ".";
    }
    if (&facts != &none && facts.outputs == none.outputs &&
        facts.outputsDigest == none.outputsDigest && facts.fewest.searched == none.fewest.searched)
        return "The same " + Grouped(facts.outputs) + " outputs as no lock, " + Scope(facts) +
            ": a lock keeps out only a worker that takes the same lock, and these locks keep "
            "nothing apart.";

    std::string text;
    const bool someNever = !never.empty() && never.size() < kDamageKinds;
    if (someNever) {
        text = "No schedule " + Scope(facts) + " shows ";
        for (std::size_t i = 0; i < never.size(); ++i)
            text += (i == 0 ? "" : i + 1 == never.size() ? " or " : ", ") + never[i];
        text += ". But ";
    } else {
        text = "Every kind of damage shows. ";
    }
    const CausedRun run = TraceCauses(placement.bodies, *simplest);
    const Cause* cause = CauseOf(run.causes, damage);
    text += std::string(someNever ? "the" : "The") + " simplest schedule that shows " +
        DamageText(damage) + " (" + Describe(*simplest) + ")";
    if (cause == nullptr)
        return text + ", from more than one cause.";
    return text + ": " + TellCause(run.traced, *cause);
}

}  // namespace

LockLessons TellLocks(const std::vector<PlacementFacts>& table)
{
    LockLessons told;
    told.intro = "How much lock is enough? Each placement of the lock in the workers' own code, "
                 "explored: every schedule there is (all) where that is few enough, else every "
                 "schedule with at most K preemptions.";
    told.header = LeftAligned("placement", 15) + RightAligned("searched", 9) +
        RightAligned("schedules", 12) + RightAligned("outputs", 10) + RightAligned("mutu's", 9) +
        "   ";
    for (const Damage damage : kAllDamage)
        told.header += RightAligned(KindOf(damage).column, 9);
    for (const PlacementFacts& facts : table) {
        LockLessons::Row row;
        row.placement = facts.placement->name;
        row.line = LeftAligned(facts.placement->name, 15) + RightAligned(Searched(facts), 9) +
            RightAligned(Grouped(facts.schedules), 12) + RightAligned(Grouped(facts.outputs), 10) +
            RightAligned(facts.allowed == facts.outputs ? "all" : Grouped(facts.allowed), 9) +
            "   ";
        for (const int fewest : facts.fewest.fewest)
            row.line += RightAligned(fewest < 0 ? "-" : std::to_string(fewest), 9);
        row.lesson = std::string(facts.placement->name) + ", " +
            std::string(facts.placement->title) + ": " + Lesson(facts, table.front());
        row.fewest = facts.fewest;
        if (!facts.invariantHeld)
            row.broken =
                "BROKEN: a value was written that no doubling of the initial values makes.";
        told.rows.push_back(std::move(row));
    }
    std::vector<std::string> columns;
    columns.reserve(kAllDamage.size());
    for (const Damage damage : kAllDamage)
        columns.push_back(std::string(KindOf(damage).column) + ", " + KindOf(damage).brief);
    told.legend = "mutu's: how many of the outputs are ones that mutu's lock allows. Under each "
                  "kind of damage, the fewest preemptions with which a schedule shows it, - "
                  "when none does: " +
        Joined(columns, "; ") + ".";
    return told;
}

}  // namespace racelab
