/*
 * Turns a traced run's events into phrases and groups them for telling. FindActions splits each
 * worker's events into actions: a printed line, a doubling, or a sort pass. FindStretches splits
 * the event list into runs by one worker. PiecesOf then picks the actions that touch a stretch. An
 * insertion's text is looked up in traced.output through its textBegin and textEnd.
 */
#include "causes/actions.h"

#include <array>
#include <optional>

#include "causes/words.h"
#include "printed_lines.h"

namespace racelab {

std::string StepDone(const Outcome& traced, const Event& event)
{
    switch (event.kind) {
    case Event::Read:
        return "reads " + Cell(event.index) + " = " + std::to_string(event.value);
    case Event::Write:
        return "writes " + std::to_string(event.value) + " to " + Cell(event.index);
    case Event::Insert:
        return IsLineEnd(traced, event) ? "ends its line"
                                        : "prints " + Quoted(InsertedText(traced, event));
    }
    return {};
}

std::string DoublingDone(const Outcome& traced, const Action& doubling)
{
    // Takes the first step as the read and the last as the write, as FindActions ends a doubling
    // at its first Write.
    const Event& read = traced.events[doubling.steps.front()];
    const Event& write = traced.events[doubling.steps.back()];
    return "doubles " + Cell(read.index) + ": " + std::to_string(read.value) + " -> " +
        std::to_string(write.value);
}

bool IsLineEnd(const Outcome& traced, const Event& event)
{
    // The whole insertion must equal printed::kLineEnd; text inserted together with a line end
    // does not count.
    return event.kind == Event::Insert &&
        traced.output.compare(event.textBegin, event.textEnd - event.textBegin,
                              printed::kLineEnd) == 0;
}

std::string InsertedText(const Outcome& traced, const Event& event)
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
            // A worker with no open action starts one at this event: an insertion starts a printed
            // line, any other event by Sort starts a pass, and any other worker's event starts a
            // doubling.
            Action::Kind kind = event.kind == Event::Insert ? Action::PrintLine
                : event.worker == Worker::Sort              ? Action::SortPass
                                                            : Action::Doubling;
            // Printed lines all get 0; passes and doublings are numbered 0, 1, 2, ... per worker.
            const int number = kind == Action::PrintLine ? 0 : counts[w]++;
            actions.push_back({kind, event.worker, number, {}});
            // An index rather than a pointer, since push_back may move the actions.
            current = actions.size() - 1;
        }
        Action& action = actions[*current];
        action.steps.push_back(i);
        // A pass ends at the second of two writes in a row; for example, read, read, write, write
        // ends at the last write.
        const bool ends = (action.kind == Action::PrintLine && IsLineEnd(traced, event)) ||
            (action.kind == Action::Doubling && event.kind == Event::Write) ||
            (action.kind == Action::SortPass && event.kind == Event::Write &&
             traced.events[action.steps[action.steps.size() - 2]].kind == Event::Write);
        if (ends)
            current.reset();
    }
    return actions;
}

std::vector<Stretch> FindStretches(const Outcome& traced)
{
    const auto& events = traced.events;
    std::vector<Stretch> stretches;
    // Stretches are inclusive index ranges; for example, workers A, A, B, A give [0,1], [2,2] and
    // [3,3].
    for (std::size_t from = 0; from < events.size();) {
        std::size_t to = from;
        while (to + 1 < events.size() && events[to + 1].worker == events[from].worker)
            ++to;
        stretches.push_back({events[from].worker, from, to});
        from = to + 1;
    }
    return stretches;
}

std::vector<Piece> PiecesOf(const std::vector<Action>& actions, const Stretch& stretch)
{
    std::vector<Piece> pieces;
    Piece run{{}, true};  // whole passes or doublings, told together
    // Pieces point into actions, so they stay valid only while that vector lives.
    const auto flush = [&] {
        if (!run.actions.empty())
            pieces.push_back(run);
        run.actions.clear();
    };
    for (const Action& action : actions) {
        if (action.worker != stretch.worker || action.steps.back() < stretch.first ||
            action.steps.front() > stretch.last)
            continue;
        const bool whole =
            action.steps.front() >= stretch.first && action.steps.back() <= stretch.last;
        // A whole pass or doubling joins the run while its kind matches the run's last action; a
        // different kind flushes the run and starts a new one.
        if (whole && action.kind != Action::PrintLine &&
            (run.actions.empty() || run.actions.back()->kind == action.kind)) {
            run.actions.push_back(&action);
            continue;
        }
        flush();
        if (whole && action.kind != Action::PrintLine) {
            run.actions.push_back(&action);
            continue;
        }
        // Printed lines, and actions cut by the stretch's edges, stand alone with the flag false.
        pieces.push_back({{&action}, false});
    }
    flush();
    return pieces;
}

}  // namespace racelab
