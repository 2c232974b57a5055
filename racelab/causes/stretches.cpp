/*
 * Cuts a trace into stretches, each a maximal run of one thread's consecutive steps, and groups
 * the actions a stretch touches into pieces for a view to tell. It also reads an insertion's text
 * out of the output by its bounds.
 */
#include "causes/stretches.h"

#include <string_view>

namespace racelab {

bool IsLineEnd(const Outcome& traced, const Event& event)
{
    // Only an insertion whose text is exactly CR LF ends a line.
    return event.kind == Event::Insert &&
        std::string_view(traced.output).substr(event.textBegin, event.textEnd - event.textBegin) ==
        "\r\n";
}

std::string InsertedText(const Outcome& traced, const Event& event)
{
    return traced.output.substr(event.textBegin, event.textEnd - event.textBegin);
}

std::vector<Stretch> FindStretches(const Outcome& traced)
{
    const auto& events = traced.events;
    std::vector<Stretch> stretches;
    for (std::size_t from = 0; from < events.size();) {
        std::size_t to = from;
        // Extends the stretch while the next step belongs to the same thread, so every step lands
        // in exactly one stretch. Example: threads 0, 0, 1, 0 give [0,1], [2,2] and [3,3].
        while (to + 1 < events.size() && events[to + 1].thread == events[from].thread)
            ++to;
        stretches.push_back({events[from].thread, from, to});
        from = to + 1;
    }
    return stretches;
}

std::vector<Piece> PiecesOf(const std::vector<Action>& actions, const Stretch& stretch,
                            const std::function<bool(int)>& tellsTogether)
{
    std::vector<Piece> pieces;
    Piece run{{}, true};  // whole actions, told together
    const auto flush = [&] {
        if (!run.actions.empty())
            pieces.push_back(run);
        run.actions.clear();
    };
    for (const Action& action : actions) {
        // Skips actions of another thread and actions with no step in the stretch. Each action
        // needs at least one step, since front and back are read.
        if (action.thread != stretch.thread || action.steps.back() < stretch.first ||
            action.steps.front() > stretch.last)
            continue;
        const bool whole = tellsTogether(action.kind) && action.steps.front() >= stretch.first &&
            action.steps.back() <= stretch.last;
        // A whole action joins the current run only if the run is empty or holds actions of the
        // same kind; a different kind first flushes the run.
        if (whole && (run.actions.empty() || run.actions.back()->kind == action.kind)) {
            run.actions.push_back(&action);
            continue;
        }
        flush();
        if (whole) {
            run.actions.push_back(&action);
            continue;
        }
        // A partial action, or one whose kind is not told together, becomes a piece of its own
        // after the run is flushed.
        pieces.push_back({{&action}, false});
    }
    flush();
    return pieces;
}

}  // namespace racelab
