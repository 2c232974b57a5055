/*
 * Turns a cause found in a traced run into English sentences, naming its steps by their roles and
 * quoting values from the trace's events. TellCause dispatches on the mechanism to one builder
 * each. The builders share helpers for wording repetition counts and for stating the final
 * out-of-order print. TellAnnouncedBeforeLock separately lists every lock wait in the trace and
 * then explains multiply's early announcement.
 */
#include "lessons/array/telling.h"

#include <vector>

#include "array_steps.h"
#include "lessons/array/actions.h"
#include "printed_lines.h"

namespace racelab::array_lesson {

namespace {

using std::to_string;

std::string Times(std::size_t count)
{
    // Times(1) gives "once" and Times(2) gives "twice". Any other count, zero included, takes the
    // numeric form, such as "3 times".
    return count == 1 ? "once" : count == 2 ? "twice" : to_string(count) + " times";
}

// The worker's writes to the element from step `first` to step `last`.
std::size_t WritesFromTo(const Outcome& traced, Worker worker, int cell, std::size_t first,
                         std::size_t last)
{
    return WritesBetween(traced, worker, cell, first - 1, last + 1).size();
}

// "[j] = a is printed before [j + 1] = b, which is smaller."
std::string Printed(const Outcome& traced, std::size_t printed, std::size_t next)
{
    const Event& a = traced.events[printed];
    const Event& b = traced.events[next];
    return Cell(a.index) + " = " + to_string(a.value) + " is printed (" + StepName(printed) +
        ") before " + Cell(b.index) + " = " + to_string(b.value) + ", which is smaller.";
}

// A cause's steps by their roles.
class Roles {
public:
    // Roles holds a reference to the cause, so it must not outlive it.
    explicit Roles(const Cause& cause) : cause_(cause) {}
    // step[role] gives the role's first step, and Last and All give its last step and every step.
    std::size_t operator[](Role role) const { return cause_.First(Id(role)); }
    std::size_t Last(Role role) const { return cause_.Last(Id(role)); }
    std::vector<std::size_t> All(Role role) const { return cause_.All(Id(role)); }

private:
    const Cause& cause_;
};

// Each mechanism's sentence, its steps read by their roles.

std::string TellLineBetweenLines(const Cause& cause)
{
    // Takes no trace: this sentence names steps and quoted line prefixes but no values.
    const Roles step(cause);
    return "multiply begins " + Quoted(prefixes::kMultiplied) + " (" +
        StepName(step[Role::MultiplyLineBegins]) + ") after the sort began " +
        Quoted(prefixes::kUnsorted) + " (" + StepName(step[Role::SortFirstLineBegins]) +
        ") and before it begins " + Quoted(prefixes::kSorted) + " (" +
        StepName(step[Role::SortSecondLineBegins]) +
        "): the multiply block falls inside the sort block, which the lock forbids.";
}

std::string TellLineInsideLine(const Outcome& traced, const Cause& cause)
{
    const auto& e = traced.events;
    const Roles step(cause);
    const std::size_t begins = step[Role::LineBegins];
    const std::size_t inside = step[Role::LineBeginsInside];
    // Each worker is named from its event's thread, so the sentence fits whichever worker's line
    // was interrupted.
    return std::string("the ") + WorkerName(e[begins].thread) + "'s " +
        Quoted(InsertedText(traced, e[begins])) + " line (" + StepName(begins) +
        ") is not done when the " + WorkerName(e[inside].thread) + " begins " +
        Quoted(InsertedText(traced, e[inside])) + " (" + StepName(inside) + "); it ends only at " +
        StepName(step[Role::FirstLineEnds]) + ", so the two lines mix.";
}

std::string TellPrintedDuringDoublings(const Outcome& traced, const Cause& cause)
{
    const auto& e = traced.events;
    const Roles step(cause);
    const std::size_t doubled = step[Role::PrintedDoubled];
    const std::size_t early = step[Role::PrintedBeforeDoublingsDone];
    std::string told = "the sort prints " + Cell(e[doubled].index) + " = " +
        to_string(e[doubled].value) + " (" + StepName(doubled) +
        "), which multiply's doubling made (" + StepName(step[Role::DoublingThatMadeIt]) + ")";
    const std::size_t done = DoublingsBefore(traced, early);
    // When the early print is the doubled value itself, one clause says how far the doublings had
    // got. Otherwise the earlier print is named as well.
    if (early == doubled)
        return told + ", while multiply had made " + to_string(done) + " of its " +
            to_string(kDoublings) + " doublings.";
    return told + "; but it printed " + Cell(e[early].index) + " = " + to_string(e[early].value) +
        " (" + StepName(early) + ") when multiply had made only " + to_string(done) + " of its " +
        to_string(kDoublings) + " doublings: the line shows the array before and during them.";
}

std::string TellDoubledAfterPlaced(const Outcome& traced, const Cause& cause)
{
    const auto& e = traced.events;
    const Roles step(cause);
    const int cell = cause.position;
    const std::size_t placed = step[Role::Placed];
    const std::size_t first = step[Role::DoubledAfter];
    const std::size_t last = step.Last(Role::DoubledAfter);
    // The doublings are counted as multiply's writes to the cell from the first to the last
    // DoubledAfter step, and e[last].value is the value after the last of them.
    return "the pass for " + Cell(cell) + " places " + to_string(e[placed].value) + " there (" +
        StepName(placed) + "); multiply then doubles " + Cell(cell) + " " +
        Times(WritesFromTo(traced, kMultiply, cell, first, last)) + ", up to " +
        to_string(e[last].value) + " (" + StepsName(first, last) +
        "), before the sort prints it: " +
        Printed(traced, step[Role::Printed], step[Role::PrintedNextSmaller]);
}

std::string TellChangedAfterCompared(const Outcome& traced, const Cause& cause)
{
    const auto& e = traced.events;
    const Roles step(cause);
    const auto value = [&](std::size_t i) { return to_string(e[i].value); };
    const std::size_t rejected = step[Role::ComparedRejected];
    const std::size_t kept = step[Role::ComparedKept];
    const std::size_t first = step[Role::DoubledAfter];
    const std::size_t last = step.Last(Role::DoubledAfter);
    const std::size_t placed = step[Role::Placed];
    // What each of the two elements held after the doublings.
    std::vector<std::string> became;
    // For each compared element, the scan runs from last down to first inclusive and stops at
    // multiply's latest write to it. That write gives the element's final value. An element with
    // no such write adds nothing, so the joined list can have one entry.
    for (const std::size_t read : {rejected, kept}) {
        for (std::size_t i = last + 1; i-- > first;) {
            if (e[i].thread == kMultiply && e[i].kind == Event::Write &&
                e[i].index == e[read].index) {
                became.push_back(Cell(e[read].index) + " to " + value(i));
                break;
            }
        }
    }
    return "the pass for " + Cell(cause.position) + " compares " + Cell(e[rejected].index) + " = " +
        value(rejected) + " (" + StepName(rejected) + ") with " + Cell(e[kept].index) + " = " +
        value(kept) + " (" + StepName(kept) + ") and keeps " + Cell(e[kept].index) +
        " as the smaller; multiply then doubles " + Joined(became, " and ") + " (" +
        StepsName(first, last) + "), and the pass never compares " + Cell(e[rejected].index) +
        " again. It places " + value(placed) + " at " + Cell(cause.position) + " (" +
        StepName(placed) +
        "): " + Printed(traced, step[Role::Printed], step[Role::PrintedNextSmaller]);
}

std::string TellDoubledDuringPass(const Outcome& traced, const Cause& cause)
{
    const auto& e = traced.events;
    const Roles step(cause);
    const auto value = [&](std::size_t i) { return to_string(e[i].value); };
    const std::vector<std::size_t> reads = step.All(Role::ReadByPass);
    std::vector<std::string> read;
    read.reserve(reads.size());
    for (const std::size_t r : reads)
        read.push_back(Cell(e[r].index) + " = " + value(r) + " (" + StepName(r) + ")");
    const std::size_t placed = step[Role::Placed];
    // One read gives "it" and several give "them".
    return "the pass for " + Cell(cause.position) + " reads " + Joined(read, ", ") +
        "; multiply then doubles " + (reads.size() == 1 ? "it" : "them") + " (" +
        StepsName(step[Role::DoubledAfter], step.Last(Role::DoubledAfter)) +
        ") before the pass's swap, which goes by what it had read: it places " + value(placed) +
        " at " + Cell(cause.position) + " (" + StepName(placed) + "). " +
        Printed(traced, step[Role::Printed], step[Role::PrintedNextSmaller]);
}

std::string TellLostUpdate(const Outcome& traced, const Cause& cause)
{
    const auto& e = traced.events;
    const Roles step(cause);
    const std::size_t stale = step[Role::StaleRead];
    const std::size_t first = step[Role::WrittenMeanwhile];
    const std::size_t last = step.Last(Role::WrittenMeanwhile);
    const std::size_t overwriting = step[Role::OverwritingWrite];
    const Event& read = e[stale];
    const Event& write = e[overwriting];
    const Worker writer = write.thread;
    const int cell = write.index;
    // Counts the other worker's writes to the overwritten element over the WrittenMeanwhile steps.
    const std::size_t others = WritesFromTo(traced, Other(writer), cell, first, last);
    std::string told = std::string(WorkerName(writer)) + " reads " + Cell(read.index) + " = " +
        to_string(read.value) + " (" + StepName(stale) + "); ";
    // When multiply overwrites, a single write by the sort is stated without a count, while more
    // writes add one such as "twice". When the sort overwrites, multiply's doublings are always
    // counted.
    if (writer == kMultiply)
        told += "the sort then writes " + Cell(cell) + (others == 1 ? "" : ' ' + Times(others)) +
            ", leaving " + to_string(e[last].value) + " there (" + StepsName(first, last) + "); ";
    else
        told += "multiply then doubles " + Cell(cell) + " " + Times(others) + ", up to " +
            to_string(e[last].value) + " (" + StepsName(first, last) + "); ";
    told += std::string("then ") + WorkerName(writer) + " writes " + to_string(write.value) +
        " over " + to_string(write.previous) + " (" + StepName(overwriting) +
        "), from what it read before: ";
    switch (DamageOf(cause)) {
    case Damage::ValueLost:
        return told + to_string(write.previous) + " is lost.";
    case Damage::DoublingLost:
        // The plural is used only when the sort is the writer and multiply doubled more than once
        // meanwhile.
        return told +
            (writer == kSort && others > 1 ? "those doublings are lost."
                                           : "that doubling is lost.");
    // Any other damage is the sorted line left out of order at the cause's position.
    default:
        return told + "so the sorted line is not in order at " + Cell(cause.position) + ".";
    }
}

}  // namespace

std::string TellCause(const Outcome& traced, const Cause& cause)
{
    // A value outside the listed mechanisms falls through to an empty string.
    switch (MechanismOf(cause)) {
    case Mechanism::LineBetweenLines:
        return TellLineBetweenLines(cause);
    case Mechanism::LineInsideLine:
        return TellLineInsideLine(traced, cause);
    case Mechanism::PrintedDuringDoublings:
        return TellPrintedDuringDoublings(traced, cause);
    case Mechanism::DoubledAfterPlaced:
        return TellDoubledAfterPlaced(traced, cause);
    case Mechanism::ChangedAfterCompared:
        return TellChangedAfterCompared(traced, cause);
    case Mechanism::DoubledDuringPass:
        return TellDoubledDuringPass(traced, cause);
    case Mechanism::LostUpdate:
        return TellLostUpdate(traced, cause);
    }
    return {};
}

std::string TellAnnouncedBeforeLock(const Outcome& traced, const AnnouncedBeforeLock& story)
{
    std::string text;
    // Each wait becomes an indented line, with its step indices shown one higher: from = 4 prints
    // as step 5.
    for (const LockWait& wait : traced.waits)
        text += std::string("  ") + WorkerName(wait.thread) + " waits for the lock from step " +
            to_string(wait.from + 1) + " to step " + to_string(wait.until + 1) + ", while the " +
            WorkerName(Other(wait.thread)) + " holds it.\n";
    // The closing lines use the story's two steps: the announcement, and the later taking of the
    // lock.
    return text + "  multiply prints " + Quoted(prefixes::kStarted) + " (" +
        StepName(story.announced) + ") before it takes the lock (" + StepName(story.locked) +
        "), so that line falls inside the sort's block; its doublings and its last line "
        "come only after the sort's block.\n";
}

}  // namespace racelab::array_lesson
