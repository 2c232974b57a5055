/*
 * Puts a cause or a damage into sentences for the views. TellCause picks one sentence per
 * mechanism, and each reads the cause's steps by fixed position. Those steps must lie in the trace
 * and be as many as the mechanism lists. TellDamage starts with the damage's text and tells its
 * cause; where no cause was found, it finishes the sentence with the caller's `shown` words.
 * TellAnnouncedBeforeLock lists the lock waits and then tells why multiply's first line fell
 * inside the sort's block.
 */
#include "causes/telling.h"

#include <vector>

#include "array_steps.h"
#include "causes/actions.h"
#include "printed_lines.h"

namespace racelab {

namespace {

using std::to_string;

std::string Times(std::size_t count)
{
    // Examples: 1 gives "once", 2 gives "twice", 5 gives "5 times".
    return count == 1 ? "once" : count == 2 ? "twice" : to_string(count) + " times";
}

// The worker's writes to the element from step `first` to step `last`.
std::size_t WritesFromTo(const Outcome& traced, Worker worker, int cell, std::size_t first,
                         std::size_t last)
{
    // Passing first - 1 and last + 1 leaves the range first to last, both ends included, strictly
    // between the bounds. Only the number of writes is used.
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

// Each mechanism's sentence, its steps as Mechanism lists them.

std::string TellLineBetweenLines(const Cause& cause)
{
    const auto& s = cause.steps;
    // s[0] is the sort's unsorted line, s[1] multiply's line and s[2] the sort's sorted line.
    return "multiply begins " + Quoted(prefixes::kMultiplied) + " (" + StepName(s[1]) +
        ") after the sort began " + Quoted(prefixes::kUnsorted) + " (" + StepName(s[0]) +
        ") and before it begins " + Quoted(prefixes::kSorted) + " (" + StepName(s[2]) +
        "): the multiply block falls inside the sort block, which the lock forbids.";
}

std::string TellLineInsideLine(const Outcome& traced, const Cause& cause)
{
    const auto& e = traced.events;
    const auto& s = cause.steps;
    // s[0] begins the unfinished line, s[1] begins the other worker's line, and s[2] ends the
    // first line.
    return std::string("the ") + WorkerName(e[s[0]].worker) + "'s " +
        Quoted(InsertedText(traced, e[s[0]])) + " line (" + StepName(s[0]) +
        ") is not done when the " + WorkerName(e[s[1]].worker) + " begins " +
        Quoted(InsertedText(traced, e[s[1]])) + " (" + StepName(s[1]) + "); it ends only at " +
        StepName(s[2]) + ", so the two lines mix.";
}

std::string TellPrintedDuringDoublings(const Outcome& traced, const Cause& cause)
{
    const auto& e = traced.events;
    const auto& s = cause.steps;
    std::string told = "the sort prints " + Cell(e[s[0]].index) + " = " + to_string(e[s[0]].value) +
        " (" + StepName(s[0]) + "), which multiply's doubling made (" + StepName(s[1]) + ")";
    // Counts the doublings multiply had done before step s[2].
    const std::size_t done = DoublingsBefore(traced, s[2]);
    // When s[2] is s[0], the printed element itself shows the doublings half done. Otherwise a
    // different element of the same line, printed at s[2], shows fewer doublings.
    if (s[2] == s[0])
        return told + ", while multiply had made " + to_string(done) + " of its " +
            to_string(kDoublings) + " doublings.";
    return told + "; but it printed " + Cell(e[s[2]].index) + " = " + to_string(e[s[2]].value) +
        " (" + StepName(s[2]) + ") when multiply had made only " + to_string(done) + " of its " +
        to_string(kDoublings) + " doublings: the line shows the array before and during them.";
}

std::string TellDoubledAfterPlaced(const Outcome& traced, const Cause& cause)
{
    const auto& e = traced.events;
    const auto& s = cause.steps;
    const int cell = cause.position;
    // s[0] places the value, s[1] to s[2] are multiply's doublings of that cell, and s[3] and s[4]
    // are the printed pair out of order.
    return "the pass for " + Cell(cell) + " places " + to_string(e[s[0]].value) + " there (" +
        StepName(s[0]) + "); multiply then doubles " + Cell(cell) + " " +
        Times(WritesFromTo(traced, Worker::Multiply, cell, s[1], s[2])) + ", up to " +
        to_string(e[s[2]].value) + " (" + StepsName(s[1], s[2]) +
        "), before the sort prints it: " + Printed(traced, s[3], s[4]);
}

std::string TellChangedAfterCompared(const Outcome& traced, const Cause& cause)
{
    const auto& e = traced.events;
    const auto& s = cause.steps;
    const auto value = [&](std::size_t i) { return to_string(e[i].value); };
    // What each of the two elements held after the doublings.
    std::vector<std::string> became;
    for (const std::size_t read : {s[0], s[1]}) {
        // Walks back from s[3] down to s[2], both included, for multiply's last write to each
        // compared element. Example: s[2] = 10 and s[3] = 14 check 14, 13, 12, 11 and 10. An
        // element with no such write adds nothing to `became`.
        for (std::size_t i = s[3] + 1; i-- > s[2];) {
            if (e[i].worker == Worker::Multiply && e[i].kind == Event::Write &&
                e[i].index == e[read].index) {
                became.push_back(Cell(e[read].index) + " to " + value(i));
                break;
            }
        }
    }
    return "the pass for " + Cell(cause.position) + " compares " + Cell(e[s[0]].index) + " = " +
        value(s[0]) + " (" + StepName(s[0]) + ") with " + Cell(e[s[1]].index) + " = " +
        value(s[1]) + " (" + StepName(s[1]) + ") and keeps " + Cell(e[s[1]].index) +
        " as the smaller; multiply then doubles " + Joined(became, " and ") + " (" +
        StepsName(s[2], s[3]) + "), and the pass never compares " + Cell(e[s[0]].index) +
        " again. It places " + value(s[4]) + " at " + Cell(cause.position) + " (" + StepName(s[4]) +
        "): " + Printed(traced, s[5], s[6]);
}

std::string TellDoubledDuringPass(const Outcome& traced, const Cause& cause)
{
    const auto& e = traced.events;
    const auto& s = cause.steps;
    const auto value = [&](std::size_t i) { return to_string(e[i].value); };
    // Five fixed steps follow the reads: the first and last doubling, the placing write, and the
    // printed pair. So with 7 steps there are 2 reads, s[0] and s[1].
    const std::size_t reads = s.size() - 5;
    std::vector<std::string> read;
    for (std::size_t i = 0; i < reads; ++i)
        read.push_back(Cell(e[s[i]].index) + " = " + value(s[i]) + " (" + StepName(s[i]) + ")");
    return "the pass for " + Cell(cause.position) + " reads " + Joined(read, ", ") +
        "; multiply then doubles " + (reads == 1 ? "it" : "them") + " (" +
        StepsName(s[reads], s[reads + 1]) +
        ") before the pass's swap, which goes by what it had read: it places " +
        value(s[reads + 2]) + " at " + Cell(cause.position) + " (" + StepName(s[reads + 2]) +
        "). " + Printed(traced, s[reads + 3], s[reads + 4]);
}

std::string TellLostUpdate(const Outcome& traced, const Cause& cause)
{
    const auto& e = traced.events;
    const auto& s = cause.steps;
    const Event& read = e[s[0]];
    const Event& write = e[s[3]];
    const Worker writer = write.worker;
    const int cell = write.index;
    // Counts the other worker's writes to the cell from s[1] to s[2].
    const std::size_t others = WritesFromTo(traced, Other(writer), cell, s[1], s[2]);
    std::string told = std::string(WorkerName(writer)) + " reads " + Cell(read.index) + " = " +
        to_string(read.value) + " (" + StepName(s[0]) + "); ";
    // When multiply is the writer, the sort's writes are told, and a single write gets no count.
    if (writer == Worker::Multiply)
        told += "the sort then writes " + Cell(cell) + (others == 1 ? "" : ' ' + Times(others)) +
            ", leaving " + to_string(e[s[2]].value) + " there (" + StepsName(s[1], s[2]) + "); ";
    else
        told += "multiply then doubles " + Cell(cell) + " " + Times(others) + ", up to " +
            to_string(e[s[2]].value) + " (" + StepsName(s[1], s[2]) + "); ";
    told += std::string("then ") + WorkerName(writer) + " writes " + to_string(write.value) +
        " over " + to_string(write.previous) + " (" + StepName(s[3]) +
        "), from what it read before: ";
    switch (cause.damage) {
    case Damage::ValueLost:
        // `previous` is the value the write replaced.
        return told + to_string(write.previous) + " is lost.";
    case Damage::DoublingLost:
        return told +
            (writer == Worker::Sort && others > 1 ? "those doublings are lost."
                                                  : "that doubling is lost.");
    default:
        // Any other damage is told as the sorted line out of order at the cause's position.
        return told + "so the sorted line is not in order at " + Cell(cause.position) + ".";
    }
}

}  // namespace

std::string TellCause(const Outcome& traced, const Cause& cause)
{
    switch (cause.mechanism) {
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
    // A mechanism not listed gives an empty sentence.
    return {};
}

std::string TellDamage(const Outcome& traced, const std::vector<Cause>& causes, Damage damage,
                       std::string_view shown)
{
    const Cause* cause = CauseOf(causes, damage);
    std::string told = DamageText(damage) + ": ";
    if (cause != nullptr)
        return told + TellCause(traced, *cause);
    // Reached when no cause was found for the damage.
    told += "more than one interleaving makes it, and undoing any one alone does not undo it, "
            "so no single cause is ";
    told += shown;
    return told + ".";
}

std::string TellAnnouncedBeforeLock(const Outcome& traced, const AnnouncedBeforeLock& story)
{
    std::string text;
    // Step numbers are shown from 1, one line per lock wait.
    for (const LockWait& wait : traced.waits)
        text += std::string("  ") + WorkerName(wait.worker) + " waits for the lock from step " +
            to_string(wait.from + 1) + " to step " + to_string(wait.until + 1) + ", while the " +
            WorkerName(Other(wait.worker)) + " holds it.\n";
    return text + "  multiply prints " + Quoted(prefixes::kStarted) + " (" +
        StepName(story.announced) + ") before it takes the lock (" + StepName(story.locked) +
        "), so that line falls inside the sort's block; its doublings and its last line "
        "come only after the sort's block.\n";
}

}  // namespace racelab
