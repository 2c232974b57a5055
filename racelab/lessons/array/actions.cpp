/*
 * Splits a traced run into actions in one pass over its events, keeping for each worker the action
 * it has begun and not yet ended, so the other worker's events in between neither end it nor join
 * it; DoublingDone then words a doubling from its first and last steps.
 */
#include "lessons/array/actions.h"

#include <array>
#include <optional>

#include "causes/words.h"
#include "lessons/array/threads.h"

namespace racelab::array_lesson {

std::string DoublingDone(const Outcome& traced, const Action& doubling)
{
    // A doubling's first step reads the element and its last writes it, so the read holds the old
    // value and the write the new one.
    const Event& read = traced.events[doubling.steps.front()];
    const Event& write = traced.events[doubling.steps.back()];
    return "doubles " + Cell(read.index) + ": " + std::to_string(read.value) + " -> " +
        std::to_string(write.value);
}

std::vector<Action> FindActions(const Outcome& traced)
{
    std::vector<Action> actions;
    // The action each worker is in the middle of, if any.
    std::array<std::optional<std::size_t>, 2> open;
    std::array<int, 2> counts{};
    for (std::size_t i = 0; i < traced.events.size(); ++i) {
        const Event& event = traced.events[i];
        const ThreadId w = event.thread;
        auto& current = open[w];
        if (!current) {
            const ActionKind kind = event.kind == Event::Insert ? PrintLine
                : w == kSort                                    ? SortPass
                                                                : Doubling;
            // Lines are not numbered; sort passes and doublings are each counted per worker from
            // 0.
            const int number = kind == PrintLine ? 0 : counts[w]++;
            actions.push_back({kind, w, number, {}});
            current = actions.size() - 1;
        }
        Action& action = actions[*current];
        action.steps.push_back(i);
        // A sort pass ends at a write that comes right after another of its own writes, which is
        // the swap's second write; a doubling ends at its one write.
        const bool ends = (action.kind == PrintLine && IsLineEnd(traced, event)) ||
            (action.kind == Doubling && event.kind == Event::Write) ||
            (action.kind == SortPass && event.kind == Event::Write &&
             traced.events[action.steps[action.steps.size() - 2]].kind == Event::Write);
        if (ends)
            current.reset();
    }
    return actions;
}

}  // namespace racelab::array_lesson
