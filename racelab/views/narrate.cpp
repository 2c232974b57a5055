#include "views/narrate.h"

#include <algorithm>
#include <vector>

#include "array_steps.h"
#include "causes/actions.h"
#include "causes/causes.h"
#include "causes/telling.h"

namespace racelab {

namespace {

using std::to_string;

// One step in words, a write with what it overwrote: "writes 16 to [6]
// (over 465)".
std::string StepText(const Outcome& traced, const Event& event)
{
    std::string text = StepDone(traced, event);
    if (event.kind == Event::Write)
        text += " (over " + to_string(event.previous) + ")";
    return text;
}

// What a worker printed of a line within a stretch: its steps there.
std::string PartOfLine(const Outcome& traced, const std::vector<std::size_t>& part, bool begins)
{
    std::string text;
    bool lineEnd = false;
    for (const std::size_t i : part) {
        if (IsLineEnd(traced, traced.events[i]))
            lineEnd = true;
        else if (traced.events[i].kind == Event::Insert)
            text += InsertedText(traced, traced.events[i]);
    }
    std::string said = begins ? "prints " : "goes on printing ";
    if (!text.empty())
        said += Quoted(text);
    if (lineEnd)
        said += text.empty() ? "the line end" : " and the line end";
    else
        said += " (the line is not done)";
    return said;
}

// What a worker did of a doubling within a stretch: all of it, its read,
// or its write.
std::string PartOfDoubling(const Outcome& traced, const Action& action, bool begins, bool ends)
{
    const auto& events = traced.events;
    const Event& read = events[action.steps.front()];
    if (begins && ends) {
        const Event& write = events[action.steps.back()];
        std::string said = DoublingDone(traced, action);
        if (write.previous != read.value)
            said += ", over " + to_string(write.previous) + ", which stood there by then";
        return said;
    }
    if (begins)
        return "starts doubling " + Cell(read.index) + ": reads " + Cell(read.index) + " = " +
            to_string(read.value) + " (the write is still to come)";
    const Event& write = events[action.steps.back()];
    std::string said = "finishes doubling " + Cell(write.index) + ": writes " +
        to_string(write.value) + " to " + Cell(write.index);
    if (write.previous != read.value)
        said += " over " + to_string(write.previous) + ": " + to_string(write.previous) +
            " is overwritten";
    return said;
}

// What the sort did of a pass within the stretch from `from` to `to`: its
// comparisons, then two reads and two writes for the swap.
std::string PartOfPass(const Outcome& traced, const Action& action, std::size_t from,
                       std::size_t to, bool ends)
{
    const std::size_t swapStart =
        action.steps.size() >= 4 ? action.steps.size() - 4 : action.steps.size();
    std::vector<std::string> said;
    std::size_t comparisonReads = 0;
    for (std::size_t at = 0; at < action.steps.size(); ++at) {
        const std::size_t i = action.steps[at];
        if (i < from || i > to)
            continue;
        if (at < swapStart)
            ++comparisonReads;
        else
            said.push_back(StepText(traced, traced.events[i]));
    }
    std::string text = "position " + to_string(action.number) + ": ";
    if (comparisonReads > 0) {
        text += "compares (" + to_string(comparisonReads) + " reads)";
        if (!said.empty())
            text += ", then ";
    }
    text += Joined(said, ", ");
    if (!ends)
        text += " (the pass is not done)";
    return text;
}

// What a worker did of one action within a stretch of the trace.
std::string PartText(const Outcome& traced, const Action& action, std::size_t from, std::size_t to)
{
    std::vector<std::size_t> part;
    for (const std::size_t i : action.steps)
        if (i >= from && i <= to)
            part.push_back(i);
    const bool begins = part.front() == action.steps.front();
    const bool ends = part.back() == action.steps.back();
    if (action.kind == Action::PrintLine)
        return PartOfLine(traced, part, begins);
    if (action.kind == Action::Doubling)
        return PartOfDoubling(traced, action, begins, ends);
    return PartOfPass(traced, action, from, to, ends);
}

// The whole passes and doublings that a stretch holds, told in one phrase.
std::string Summary(const std::vector<const Action*>& run, const Outcome& traced)
{
    const Action& first = *run.front();
    const Action& last = *run.back();
    if (first.kind == Action::Doubling) {
        std::string text = run.size() == 1
            ? "doubling " + to_string(first.number + 1)
            : "doublings " + to_string(first.number + 1) + " to " + to_string(last.number + 1);
        return "doubles elements (" + text + ")";
    }
    std::string text = run.size() == 1
        ? "sorts position " + to_string(first.number)
        : "sorts positions " + to_string(first.number) + " to " + to_string(last.number);
    std::vector<std::string> swaps;
    for (const Action* action : run) {
        const Event& a = traced.events[action->steps[action->steps.size() - 2]];
        const Event& b = traced.events[action->steps.back()];
        if (a.index != b.index)
            swaps.push_back(to_string(a.value) + " to " + Cell(a.index));
    }
    if (!swaps.empty())
        text += ", putting " + Joined(swaps, ", ");
    return text;
}

std::string Segments(const Outcome& traced)
{
    const auto actions = FindActions(traced);
    const auto& events = traced.events;
    std::string text;
    int number = 0;
    for (const Stretch& stretch : FindStretches(traced)) {
        const std::size_t from = stretch.first;
        const std::size_t to = stretch.last;
        const Worker worker = stretch.worker;
        text += "  " + to_string(++number) + ". " + WorkerName(worker) + ", step" +
            (to == from ? " " + to_string(from + 1)
                        : "s " + to_string(from + 1) + " to " + to_string(to + 1)) +
            ":\n";

        // The locks: taken with a step, left after one, and waited for.
        int takes = 0;
        int leaves = 0;
        for (std::size_t i = from; i <= to; ++i) {
            takes += events[i].locksTaken != 0 ? 1 : 0;
            leaves += events[i].locksLeft != 0 ? 1 : 0;
        }
        const auto wait = std::find_if(traced.waits.begin(), traced.waits.end(),
                                       [&](const LockWait& w) { return w.until == from; });
        if (wait != traced.waits.end())
            text += "       gets the lock it waited for since step " + to_string(wait->from + 1) +
                ", now that the " + WorkerName(Other(worker)) + " has left it\n";
        else if (events[from].locksTaken != 0)
            text += "       takes the lock\n";
        if (takes + leaves > 2)
            text += "       (takes and leaves the lock " + to_string(takes) + " " +
                (takes == 1 ? "time" : "times") + " in this stretch)\n";

        for (const Piece& piece : PiecesOf(actions, stretch))
            text += "       " +
                (piece.whole ? Summary(piece.actions, traced)
                             : PartText(traced, *piece.actions.front(), from, to)) +
                "\n";
        if (events[to].locksLeft != 0 && takes + leaves <= 2)
            text += "       leaves the lock\n";
        if (std::any_of(traced.waits.begin(), traced.waits.end(),
                        [&](const LockWait& w) { return w.worker == worker && w.from == to + 1; }))
            text += "       wants the lock next, which the " +
                std::string(WorkerName(Other(worker))) + " holds, and waits\n";
    }
    return text;
}

std::string ValuesText(const std::array<std::uint32_t, kArraySize>& values)
{
    std::vector<std::string> parts;
    parts.reserve(values.size());
    for (const std::uint32_t value : values)
        parts.push_back(to_string(value));
    return Joined(parts, " ");
}

}  // namespace

std::string Narrate(const Schedule& schedule, const Outcome& traced,
                    const std::vector<Cause>& causes)
{
    std::string text = "Schedule: " + Describe(schedule) + " (" + to_string(traced.steps) +
        " steps).\n" + Segments(traced) + "  The array ends as " + ValuesText(traced.values) +
        ".\n";
    if (const auto story = FindAnnouncedBeforeLock(traced))
        text += TellAnnouncedBeforeLock(traced, *story);
    for (const Damage damage : kAllDamage)
        if (traced.damage.Has(damage))
            text += "  " + TellDamage(traced, causes, damage, "told") + "\n";
    return text;
}

}  // namespace racelab
