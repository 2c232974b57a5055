#include "views/narrate.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "array_steps.h"

namespace racelab {

namespace {

using std::to_string;

// The pieces of work a worker does, found in its steps: a printed line, one
// pass of the selection sort (comparisons, then a swap), one doubling.
struct Action {
    enum Kind { PrintLine, SortPass, Doubling } kind;
    Worker worker;
    int number;                      // the pass's position, or the doubling's count from 0
    std::vector<std::size_t> steps;  // indices into the trace
};

bool IsLineEnd(const Outcome& traced, const Event& event)
{
    return event.kind == Event::Insert &&
        traced.output.compare(event.textBegin, event.textEnd - event.textBegin, "\r\n") == 0;
}

std::string Text(const Outcome& traced, const Event& event)
{
    return traced.output.substr(event.textBegin, event.textEnd - event.textBegin);
}

std::vector<Action> FindActions(const Outcome& traced)
{
    std::vector<Action> actions;
    // The action each worker is in the middle of, if any.
    std::array<std::optional<std::size_t>, 2> open;
    std::array<int, 2> counts{};
    for (std::size_t i = 0; i < traced.events.size(); ++i) {
        const Event& event = traced.events[i];
        const auto w = static_cast<std::size_t>(event.worker);
        auto& current = open[w];
        if (!current) {
            Action::Kind kind = event.kind == Event::Insert ? Action::PrintLine
                : event.worker == Worker::Sort              ? Action::SortPass
                                                            : Action::Doubling;
            const int number = kind == Action::PrintLine ? 0 : counts[w]++;
            actions.push_back({kind, event.worker, number, {}});
            current = actions.size() - 1;
        }
        Action& action = actions[*current];
        action.steps.push_back(i);
        const bool ends = (action.kind == Action::PrintLine && IsLineEnd(traced, event)) ||
            (action.kind == Action::Doubling && event.kind == Event::Write) ||
            (action.kind == Action::SortPass && event.kind == Event::Write &&
             traced.events[action.steps[action.steps.size() - 2]].kind == Event::Write);
        if (ends)
            current.reset();
    }
    return actions;
}

std::string Joined(const std::vector<std::string>& parts, const char* separator)
{
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            text += separator;
        text += parts[i];
    }
    return text;
}

std::string Cell(int index)
{
    return "[" + to_string(index) + "]";
}

std::string Quoted(const std::string& text)
{
    std::string shown;
    for (const char c : text) {
        if (c == '\r')
            continue;
        shown += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    return "\"" + shown + "\"";
}

// One step in words: "reads [6] = 8", "writes 16 to [6] over 465".
std::string StepText(const Outcome& traced, const Event& event)
{
    switch (event.kind) {
    case Event::Read:
        return "reads " + Cell(event.index) + " = " + to_string(event.value);
    case Event::Write: {
        std::string text = "writes " + to_string(event.value) + " to " + Cell(event.index);
        return text + " (over " + to_string(event.previous) + ")";
    }
    case Event::Insert:
        return IsLineEnd(traced, event) ? "ends its line" : "prints " + Quoted(Text(traced, event));
    }
    return {};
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

    if (action.kind == Action::PrintLine) {
        std::string text;
        bool lineEnd = false;
        for (const std::size_t i : part) {
            if (IsLineEnd(traced, traced.events[i]))
                lineEnd = true;
            else if (traced.events[i].kind == Event::Insert)
                text += Text(traced, traced.events[i]);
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

    const auto& events = traced.events;
    if (action.kind == Action::Doubling) {
        const Event& read = events[action.steps.front()];
        if (begins && ends) {
            const Event& write = events[action.steps.back()];
            std::string said = "doubles " + Cell(read.index) + ": " + to_string(read.value) +
                " -> " + to_string(write.value);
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

    // A sort pass: comparisons, then two reads and two writes for the swap.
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
            said.push_back(StepText(traced, events[i]));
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
    for (std::size_t from = 0; from < events.size();) {
        std::size_t to = from;
        while (to + 1 < events.size() && events[to + 1].worker == events[from].worker)
            ++to;
        const Worker worker = events[from].worker;
        text += "  " + to_string(++number) + ". " + WorkerName(worker) + ", step" +
            (to == from ? " " + to_string(from + 1)
                        : "s " + to_string(from + 1) + " to " + to_string(to + 1)) +
            ":\n";

        std::vector<const Action*> run;  // whole passes or doublings, told together
        const auto flush = [&] {
            if (!run.empty())
                text += "       " + Summary(run, traced) + "\n";
            run.clear();
        };
        for (const Action& action : actions) {
            if (action.worker != worker || action.steps.back() < from || action.steps.front() > to)
                continue;
            const bool whole = action.steps.front() >= from && action.steps.back() <= to;
            if (whole && action.kind != Action::PrintLine &&
                (run.empty() || run.back()->kind == action.kind)) {
                run.push_back(&action);
                continue;
            }
            flush();
            if (whole && action.kind != Action::PrintLine) {
                run.push_back(&action);
                continue;
            }
            text += "       " + PartText(traced, action, from, to) + "\n";
        }
        flush();
        from = to + 1;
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

std::string StepName(std::size_t index)
{
    return "step " + to_string(index + 1);
}

// How each kind of damage came about, found in the trace.
std::string Why(const Outcome& traced, Damage damage)
{
    const auto& events = traced.events;
    const auto actions = FindActions(traced);
    switch (damage) {
    case Damage::ValueLost: {
        std::array<bool, kArraySize> present{};
        for (const std::uint32_t value : traced.values)
            if (const int origin = OriginOf(value); origin >= 0)
                present[static_cast<std::size_t>(origin)] = true;
        for (const Action& action : actions) {
            if (action.kind != Action::Doubling)
                continue;
            const Event& read = events[action.steps.front()];
            const Event& write = events[action.steps.back()];
            const int lostOrigin = OriginOf(write.previous);
            if (write.previous == read.value || lostOrigin < 0 ||
                present[static_cast<std::size_t>(lostOrigin)])
                continue;
            std::string text = "multiply reads " + Cell(read.index) + " = " +
                to_string(read.value) + " (" + StepName(action.steps.front()) + "); ";
            for (std::size_t i = action.steps.back(); i-- > action.steps.front();) {
                if (events[i].kind == Event::Write && events[i].index == read.index) {
                    text += "the sort goes on and leaves " + to_string(events[i].value) + " at " +
                        Cell(read.index) + " (" + StepName(i) + "); ";
                    break;
                }
            }
            return text + "then multiply writes " + to_string(write.value) + " over it (" +
                StepName(action.steps.back()) + "): " + to_string(write.previous) +
                " is lost, and the value it doubled now stands twice.";
        }
        return "a value was overwritten and lost; the array ends as " +
            ValuesText(traced.values) + ".";
    }
    case Damage::DoublingLost:
        for (const Action& pass : actions) {
            if (pass.kind != Action::SortPass || pass.steps.size() < 4)
                continue;
            const std::size_t n = pass.steps.size();
            // The swap: reads of [i] and [m], then writes to [i] and [m].
            for (const std::size_t readAt : {pass.steps[n - 4], pass.steps[n - 3]}) {
                const Event& read = events[readAt];
                const std::size_t overwriteAt = events[pass.steps[n - 2]].index == read.index
                    ? pass.steps[n - 2]
                    : pass.steps[n - 1];
                std::vector<std::size_t> doublings;
                for (std::size_t i = readAt + 1; i < overwriteAt; ++i) {
                    if (events[i].worker == Worker::Multiply && events[i].kind == Event::Write &&
                        events[i].index == read.index)
                        doublings.push_back(i);
                }
                if (doublings.empty())
                    continue;
                const Event& last = events[doublings.back()];
                const Event& overwrite = events[overwriteAt];
                return "the sort reads " + Cell(read.index) + " = " + to_string(read.value) +
                    " to swap it (" + StepName(readAt) + "); multiply then doubles " +
                    Cell(read.index) +
                    (doublings.size() == 1 ? " once"
                                           : " " + to_string(doublings.size()) + " times") +
                    ", up to " + to_string(last.value) + " (" + StepName(doublings.front()) +
                    (doublings.size() == 1 ? "" : " to " + StepName(doublings.back())) +
                    "); the sort writes " + to_string(overwrite.value) + " over " +
                    to_string(overwrite.previous) + " (" + StepName(overwriteAt) +
                    ") and puts the " + to_string(read.value) + " it read before elsewhere: " +
                    (doublings.size() == 1 ? "the doubling is" : "those doublings are") + " lost.";
            }
        }
        return "a doubling was overwritten with the value before it.";
    case Damage::SortedNotAscending:
    case Damage::UnsortedDoubled: {
        const char* prefix =
            damage == Damage::SortedNotAscending ? "Sortiertes Array: " : "Unsortiertes Array: ";
        const auto line = std::find_if(actions.begin(), actions.end(), [&](const Action& action) {
            return action.kind == Action::PrintLine &&
                Text(traced, events[action.steps.front()]) == prefix;
        });
        if (line == actions.end())
            return {};
        std::vector<const Event*> reads;
        for (const std::size_t i : line->steps)
            if (events[i].kind == Event::Read)
                reads.push_back(&events[i]);
        if (damage == Damage::UnsortedDoubled) {
            for (const Event* read : reads) {
                if (read->value == kInitialValues[read->index])
                    continue;
                const auto readAt = static_cast<std::size_t>(read - events.data());
                std::size_t doublings = 0;
                for (std::size_t at = 0; at < readAt; ++at)
                    doublings +=
                        events[at].worker == Worker::Multiply && events[at].kind == Event::Write
                        ? 1
                        : 0;
                return "the sort prints " + to_string(read->value) + " for " + Cell(read->index) +
                    " (" + StepName(readAt) + "), which held " +
                    to_string(kInitialValues[read->index]) +
                    " at the start: by then multiply had made " + to_string(doublings) +
                    " of its " + to_string(kDoublings) +
                    " doublings, and the sort had begun the line at " +
                    StepName(line->steps.front()) + ".";
            }
            return {};
        }
        for (std::size_t i = 1; i < reads.size(); ++i) {
            if (reads[i]->value >= reads[i - 1]->value)
                continue;
            std::string text = "the sort prints " + to_string(reads[i - 1]->value) + " for " +
                Cell(reads[i - 1]->index) + " before " + to_string(reads[i]->value) + " for " +
                Cell(reads[i]->index);
            // The doublings of the two elements while the sort was at work.
            const auto firstPass =
                std::find_if(actions.begin(), actions.end(),
                             [](const Action& a) { return a.kind == Action::SortPass; });
            const std::size_t sortStart =
                firstPass == actions.end() ? line->steps.front() : firstPass->steps.front();
            std::vector<std::string> changes;
            for (const Event* cell : {reads[i - 1], reads[i]}) {
                std::vector<std::size_t> doublings;
                for (std::size_t at = sortStart; at < line->steps.back(); ++at) {
                    if (events[at].worker == Worker::Multiply && events[at].kind == Event::Write &&
                        events[at].index == cell->index)
                        doublings.push_back(at);
                }
                if (doublings.empty())
                    continue;
                changes.push_back(Cell(cell->index) + " " + to_string(doublings.size()) + " time" +
                                  (doublings.size() == 1 ? "" : "s") + ", " +
                                  to_string(events[doublings.front()].previous) + " -> " +
                                  to_string(events[doublings.back()].value) + " (" +
                                  StepName(doublings.front()) + " to " +
                                  StepName(doublings.back()) + ")");
            }
            if (!changes.empty())
                text += ": while the sort was at work, multiply doubled " +
                    Joined(changes, " and ") + ", so what the sort compared is not what it printed";
            return text + ".";
        }
        return {};
    }
    case Damage::LineOrder: {
        std::string text = "the lines begin in this order:";
        for (const Action& action : actions)
            if (action.kind == Action::PrintLine)
                text += " " + Quoted(Text(traced, events[action.steps.front()])) + " (" +
                    StepName(action.steps.front()) + ")";
        return text + "; no locked run begins them so.";
    }
    case Damage::MixedLines:
        for (const Action& line : actions) {
            if (line.kind != Action::PrintLine || line.worker != Worker::Sort)
                continue;
            for (const Action& other : actions) {
                if (other.kind != Action::PrintLine || other.worker != Worker::Multiply ||
                    Text(traced, events[other.steps.front()]) != "Array (Multiply): ")
                    continue;
                const auto overlaps = [&](const Action& a, const Action& b) {
                    return a.steps.front() < b.steps.back() && b.steps.front() < a.steps.back();
                };
                if (overlaps(line, other))
                    return "the sort's " + Quoted(Text(traced, events[line.steps.front()])) +
                        " line (" + StepName(line.steps.front()) + " to " +
                        StepName(line.steps.back()) +
                        ") and multiply's \"Array (Multiply): \" line (" +
                        StepName(other.steps.front()) + " to " + StepName(other.steps.back()) +
                        ") are printed at the same time, and their text mixes.";
            }
        }
        return {};
    }
    return {};
}

}  // namespace

int OriginOf(std::uint32_t value)
{
    for (std::size_t origin = 0; origin < kArraySize; ++origin) {
        std::uint32_t candidate = kInitialValues[origin];
        for (int doublings = 0; doublings <= kDoublings; ++doublings, candidate *= 2u)
            if (candidate == value)
                return static_cast<int>(origin);
    }
    return -1;
}

std::string Narrate(const Schedule& schedule, const Outcome& traced)
{
    std::string text = "Schedule: " + Describe(schedule) + " (" + to_string(traced.steps) +
        " steps).\n" + Segments(traced) + "  The array ends as " + ValuesText(traced.values) +
        ".\n";
    for (int kind = 0; kind < kDamageKinds; ++kind) {
        const auto damage = static_cast<Damage>(kind);
        if (traced.damage.Has(damage))
            text += "  " + std::string(DamageText(damage)) + ": " + Why(traced, damage) + "\n";
    }
    return text;
}

}  // namespace racelab
