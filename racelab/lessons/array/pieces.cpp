#include "lessons/array/pieces.h"

#include "causes/words.h"
#include "lessons/array/actions.h"
#include "lessons/array/array_lesson.h"

namespace racelab::array_lesson {

namespace {

using std::to_string;

std::string StepDone(const Outcome& traced, const Event& event)
{
    return TheLesson().StepDone(traced, event);
}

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

// What a worker did of one action within a stretch of the trace, as the
// text of a run tells it.
std::string PartText(const Outcome& traced, const Action& action, std::size_t from, std::size_t to)
{
    std::vector<std::size_t> part;
    for (const std::size_t i : action.steps)
        if (i >= from && i <= to)
            part.push_back(i);
    const bool begins = part.front() == action.steps.front();
    const bool ends = part.back() == action.steps.back();
    if (action.kind == PrintLine)
        return PartOfLine(traced, part, begins);
    if (action.kind == Doubling)
        return PartOfDoubling(traced, action, begins, ends);
    return PartOfPass(traced, action, from, to, ends);
}

// The whole passes and doublings that a stretch holds, told in one phrase.
std::string Summary(const std::vector<const Action*>& run, const Outcome& traced)
{
    const Action& first = *run.front();
    const Action& last = *run.back();
    if (first.kind == Doubling) {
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

// The text a stretch of a printed line inserted, without its line end.
std::string LineText(const Outcome& traced, std::size_t first, std::size_t last)
{
    std::string text;
    for (std::size_t i = first; i <= last; ++i)
        if (traced.events[i].kind == Event::Insert && !IsLineEnd(traced, traced.events[i]))
            text += InsertedText(traced, traced.events[i]);
    return text;
}

// Whole passes or whole doublings, as a picture's row labels them.
std::string WholeLabel(const Outcome& traced, const std::vector<const Action*>& actions)
{
    const Action& first = *actions.front();
    const Action& last = *actions.back();
    if (first.kind == SortPass)
        return actions.size() == 1
            ? "sorts position " + to_string(first.number)
            : "sorts positions " + to_string(first.number) + " to " + to_string(last.number);
    if (actions.size() == 1)
        return DoublingDone(traced, first);
    return "doubles elements: doublings " + to_string(first.number + 1) + " to " +
        to_string(last.number + 1);
}

// Steps `first` to `last` of one action, as a picture's row labels them.
std::string PartLabel(const Outcome& traced, const Action& action, std::size_t first,
                      std::size_t last)
{
    const auto& events = traced.events;
    const bool begins = first == action.steps.front();
    if (action.kind == PrintLine) {
        const std::string text = LineText(traced, first, last);
        if (text.empty())
            return "ends its line";
        return (begins ? "prints \"" : "goes on printing \"") + text + "\"";
    }
    if (action.kind == Doubling) {
        const Event& event = events[first];
        return "doubling " + to_string(action.number + 1) + ": " +
            StepDone(traced, first == last && event.kind == Event::Read ? event : events[last]);
    }
    // A pass: its comparisons, then two reads and two writes for the swap;
    // the marks in the row show which elements.
    const std::size_t swapStart =
        action.steps.size() >= 4 ? action.steps[action.steps.size() - 4] : events.size();
    const std::size_t swapEnd = action.steps.back();
    std::string text = "pass for " + Cell(action.number) + ": ";
    if (first < swapStart)
        text += "compares";
    if (last < swapStart)
        return text;
    if (first < swapStart)
        text += ", ";
    if (first <= swapStart && last == swapEnd)
        return text + "swaps " + Cell(events[swapEnd - 1].index) + " and " +
            Cell(events[swapEnd].index);
    return text + (first <= swapStart ? "swap begins" : "swap ends");
}

}  // namespace

std::string Together(const Outcome& traced, const std::vector<const Action*>& actions, bool label)
{
    return label ? WholeLabel(traced, actions) : Summary(actions, traced);
}

std::string Part(const Outcome& traced, const Action& action, std::size_t first, std::size_t last,
                 bool label)
{
    return label ? PartLabel(traced, action, first, last) : PartText(traced, action, first, last);
}

}  // namespace racelab::array_lesson
