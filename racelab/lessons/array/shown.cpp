#include "lessons/array/shown.h"

#include <algorithm>

#include "lessons/array/values.h"
#include "shared_array.h"

namespace racelab::array_lesson {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The insertion that prints the value a read took, or kNone: only an array
// line reads an element and inserts next, the value it read.
std::size_t PrintedBy(const Outcome& traced, std::size_t read)
{
    const auto& events = traced.events;
    if (events[read].kind != Event::Read)
        return kNone;
    for (std::size_t i = read + 1; i < events.size(); ++i)
        if (events[i].thread == events[read].thread)
            return events[i].kind == Event::Insert ? i : kNone;
    return kNone;
}

// The values printed after step `after` that stem from the initial value
// `origin`.
std::vector<std::size_t> PrintedFrom(const Outcome& traced, const Provenance& values,
                                     std::size_t after, int origin)
{
    std::vector<std::size_t> shown;
    for (std::size_t i = after + 1; i < traced.events.size(); ++i) {
        const std::int16_t instance = values.instance[i];
        if (traced.events[i].kind != Event::Read || instance < 0 ||
            values.instances[static_cast<std::size_t>(instance)].origin != origin)
            continue;
        if (const std::size_t printed = PrintedBy(traced, i); printed != kNone)
            shown.push_back(printed);
    }
    return shown;
}

int OriginOfInstance(const Provenance& values, std::int16_t instance)
{
    return instance < 0 ? -1 : values.instances[static_cast<std::size_t>(instance)].origin;
}

}  // namespace

std::vector<std::size_t> WhereShown(const Outcome& traced, const Cause& cause)
{
    const auto& events = traced.events;
    const auto& steps = cause.steps;
    if (std::any_of(steps.begin(), steps.end(),
                    [&](std::size_t step) { return step >= events.size(); }))
        return {};
    switch (DamageOf(cause)) {
    case Damage::LineOrder:
    case Damage::MixedLines: {
        // The line begun where it must not be.
        const std::size_t begun = cause.First(Id(Role::MultiplyLineBegins)) != kNone
            ? cause.First(Id(Role::MultiplyLineBegins))
            : cause.First(Id(Role::LineBeginsInside));
        if (begun != kNone)
            return {begun};
        return {};
    }
    case Damage::UnsortedDoubled:
        if (const std::size_t doubled = cause.First(Id(Role::PrintedDoubled)); doubled != kNone)
            if (const std::size_t printed = PrintedBy(traced, doubled); printed != kNone)
                return {printed};
        return {};
    case Damage::SortedNotAscending: {
        // The sorted line is the sort's last line of values.
        std::vector<std::size_t> printed;
        for (std::size_t i = 0; i < events.size(); ++i)
            if (events[i].thread == kSort)
                if (const std::size_t insertion = PrintedBy(traced, i); insertion != kNone)
                    printed.push_back(insertion);
        if (cause.position < 0 || printed.size() < kArraySize ||
            static_cast<std::size_t>(cause.position) + 1 >= kArraySize)
            return {};
        const std::size_t at =
            printed.size() - kArraySize + static_cast<std::size_t>(cause.position);
        return {printed[at], printed[at + 1]};
    }
    case Damage::ValueLost:
    case Damage::DoublingLost: {
        const std::size_t write = cause.First(Id(Role::OverwritingWrite));
        if (MechanismOf(cause) != Mechanism::LostUpdate || write >= events.size())
            return {};
        // What the write put there, now held twice; or what it wrote over,
        // now doubled too few times.
        const Provenance values = TraceValues(traced);
        const std::int16_t stems = DamageOf(cause) == Damage::ValueLost ? values.instance[write]
                                                                        : values.overwritten[write];
        return PrintedFrom(traced, values, write, OriginOfInstance(values, stems));
    }
    }
    return {};
}

}  // namespace racelab::array_lesson
