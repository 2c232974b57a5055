/*
 * Finds the insertions in a trace that show a cause's damage in the output, picking them by damage
 * kind. PrintedBy links a read to the insertion that printed it, and PrintedFrom collects the
 * printed values that stem from one initial value after a step. WhereShown returns nothing when
 * any step of the cause lies outside the trace.
 */
#include "causes/shown.h"

#include <algorithm>

#include "shared_array.h"

namespace racelab {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The insertion that prints the value a read took, or kNone: only an array
// line reads an element and inserts next, the value it read.
std::size_t PrintedBy(const Outcome& traced, std::size_t read)
{
    const auto& events = traced.events;
    if (events[read].kind != Event::Read)
        return kNone;
    // Only the same worker's very next step counts, and it must be an insertion. Other workers'
    // steps in between are skipped.
    for (std::size_t i = read + 1; i < events.size(); ++i)
        if (events[i].worker == events[read].worker)
            return events[i].kind == Event::Insert ? i : kNone;
    return kNone;
}

// The values printed after step `after` that stem from the initial value
// `origin`.
std::vector<std::size_t> PrintedFrom(const Outcome& traced, std::size_t after, int origin)
{
    std::vector<std::size_t> shown;
    for (std::size_t i = after + 1; i < traced.events.size(); ++i) {
        const Event& event = traced.events[i];
        // A read with a negative instance carries no origin and is skipped.
        if (event.kind != Event::Read || event.instance < 0 ||
            traced.instances[static_cast<std::size_t>(event.instance)].origin != origin)
            continue;
        if (const std::size_t printed = PrintedBy(traced, i); printed != kNone)
            shown.push_back(printed);
    }
    return shown;
}

int OriginOfInstance(const Outcome& traced, std::int16_t instance)
{
    return instance < 0 ? -1 : traced.instances[static_cast<std::size_t>(instance)].origin;
}

}  // namespace

std::vector<std::size_t> WhereShown(const Outcome& traced, const Cause& cause)
{
    const auto& events = traced.events;
    const auto& steps = cause.steps;
    if (std::any_of(steps.begin(), steps.end(),
                    [&](std::size_t step) { return step >= events.size(); }))
        return {};
    switch (cause.damage) {
    case Damage::LineOrder:
    case Damage::MixedLines:
        // For both kinds of line damage, the cause's second step is where it shows.
        if (steps.size() > 1)
            return {steps[1]};
        return {};
    case Damage::UnsortedDoubled:
        if (!steps.empty())
            if (const std::size_t printed = PrintedBy(traced, steps[0]); printed != kNone)
                return {printed};
        return {};
    case Damage::SortedNotAscending: {
        // The sorted line is the sort's last line of values.
        std::vector<std::size_t> printed;
        for (std::size_t i = 0; i < events.size(); ++i)
            if (events[i].worker == Worker::Sort)
                if (const std::size_t insertion = PrintedBy(traced, i); insertion != kNone)
                    printed.push_back(insertion);
        // Needs at least one full line of kArraySize values, and a position whose next element
        // lies in the same line.
        if (cause.position < 0 || printed.size() < kArraySize ||
            static_cast<std::size_t>(cause.position) + 1 >= kArraySize)
            return {};
        // The last kArraySize insertions are the sorted line. Position p picks that line's p-th
        // and (p + 1)-th values, the pair that is out of order.
        const std::size_t at =
            printed.size() - kArraySize + static_cast<std::size_t>(cause.position);
        return {printed[at], printed[at + 1]};
    }
    case Damage::ValueLost:
        // The fourth step, steps[3], is the write over the earlier value. ValueLost follows the
        // origin of what that write stored, and DoublingLost follows the origin of what it
        // overwrote.
        if (cause.mechanism != Mechanism::LostUpdate || steps.size() != 4)
            return {};
        return PrintedFrom(traced, steps[3], OriginOfInstance(traced, events[steps[3]].instance));
    case Damage::DoublingLost:
        if (cause.mechanism != Mechanism::LostUpdate || steps.size() != 4)
            return {};
        return PrintedFrom(traced, steps[3],
                           OriginOfInstance(traced, events[steps[3]].overwritten));
    }
    // Any damage kind not listed shows nowhere.
    return {};
}

}  // namespace racelab
