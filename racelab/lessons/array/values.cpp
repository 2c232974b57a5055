#include "lessons/array/values.h"

#include <algorithm>

#include "array_steps.h"
#include "lessons/array/threads.h"

namespace racelab::array_lesson {

namespace {

// Every value an element can hold (an initial value doubled 0 to
// kDoublings times, modulo 2^32), sorted, and beside each value one way it
// comes about.
struct PossibleValues {
    std::vector<std::uint32_t> values;
    std::vector<Lineage> lineages;
    // The distinct values again, open-addressed, for the check on every
    // write of a run: a probe or two, where the sorted table takes a
    // binary search of unpredictable branches.
    std::vector<std::uint32_t> slots;
    std::vector<bool> used;

    static std::size_t SlotOf(std::uint32_t value, std::size_t mask)
    {
        return static_cast<std::size_t>((value * 0x9E3779B1u) >> 16) & mask;
    }

    bool Contains(std::uint32_t value) const
    {
        const std::size_t mask = slots.size() - 1;
        for (std::size_t slot = SlotOf(value, mask); used[slot]; slot = (slot + 1) & mask)
            if (slots[slot] == value)
                return true;
        return false;
    }

    static const PossibleValues& All()
    {
        static const PossibleValues all = [] {
            std::vector<std::pair<std::uint32_t, Lineage>> entries;
            for (std::size_t origin = 0; origin < kArraySize; ++origin) {
                std::uint32_t value = kInitialValues[origin];
                for (int doublings = 0; doublings <= kDoublings; ++doublings, value *= 2u)
                    entries.push_back({value,
                                       {static_cast<std::uint8_t>(origin),
                                        static_cast<std::uint8_t>(doublings)}});
            }
            std::stable_sort(entries.begin(), entries.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            PossibleValues table;
            for (const auto& [value, lineage] : entries) {
                table.values.push_back(value);
                table.lineages.push_back(lineage);
            }
            // At most a quarter full, so that a probe rarely goes on.
            std::size_t size = 1;
            while (size < 4 * table.values.size())
                size *= 2;
            table.slots.assign(size, 0);
            table.used.assign(size, false);
            for (const std::uint32_t value : table.values) {
                std::size_t slot = SlotOf(value, size - 1);
                while (table.used[slot] && table.slots[slot] != value)
                    slot = (slot + 1) & (size - 1);
                table.slots[slot] = value;
                table.used[slot] = true;
            }
            return table;
        }();
        return all;
    }
};

}  // namespace

bool IsPossibleValue(std::uint32_t value)
{
    return PossibleValues::All().Contains(value);
}

std::span<const Lineage> LineagesOf(std::uint32_t value)
{
    const PossibleValues& all = PossibleValues::All();
    const auto [begin, end] = std::equal_range(all.values.begin(), all.values.end(), value);
    return std::span<const Lineage>(all.lineages)
        .subspan(static_cast<std::size_t>(begin - all.values.begin()),
                 static_cast<std::size_t>(end - begin));
}

void ValueTracker::Start()
{
    instances_.clear();
    for (std::size_t i = 0; i < kArraySize; ++i) {
        instances_.push_back({static_cast<std::uint8_t>(i), 0, -1});
        cells_[i] = static_cast<std::int16_t>(i);
    }
    reads_ = {{{-1, -1}, {-1, -1}}};
    writesSinceRead_ = {};
}

std::int16_t ValueTracker::Read(ThreadId worker, int cell)
{
    const std::int16_t instance = cells_[static_cast<std::size_t>(cell)];
    auto& reads = reads_[worker];
    reads = {reads[1], instance};
    writesSinceRead_[worker] = 0;
    return instance;
}

std::pair<std::int16_t, std::int16_t> ValueTracker::Write(ThreadId worker, int cell)
{
    const auto& reads = reads_[worker];
    std::int16_t instance = reads[1];
    if (worker == kMultiply) {
        const Instance parent = instances_[static_cast<std::size_t>(reads[1])];
        instance = static_cast<std::int16_t>(instances_.size());
        instances_.push_back(
            {parent.origin, static_cast<std::uint8_t>(parent.doublings + 1), reads[1]});
    } else if (writesSinceRead_[worker]++ > 0) {
        instance = reads[0];
    }
    std::int16_t& stored = cells_[static_cast<std::size_t>(cell)];
    const std::int16_t overwritten = stored;
    stored = instance;
    return {instance, overwritten};
}

std::vector<bool> Provenance::Alive() const
{
    std::vector<bool> alive(instances.size(), false);
    for (const std::int16_t held : cells)
        alive[static_cast<std::size_t>(held)] = true;
    for (std::size_t i = instances.size(); i-- > 0;)
        if (alive[i] && instances[i].parent >= 0)
            alive[static_cast<std::size_t>(instances[i].parent)] = true;
    return alive;
}

bool Provenance::OriginPresent(int origin) const
{
    return std::any_of(cells.begin(), cells.end(), [&](std::int16_t held) {
        return instances[static_cast<std::size_t>(held)].origin == origin;
    });
}

Provenance TraceValues(const Outcome& traced)
{
    ValueTracker tracker;
    tracker.Start();
    Provenance provenance;
    provenance.instance.assign(traced.events.size(), -1);
    provenance.overwritten.assign(traced.events.size(), -1);
    for (std::size_t i = 0; i < traced.events.size(); ++i) {
        const Event& event = traced.events[i];
        if (event.kind == Event::Read) {
            provenance.instance[i] = tracker.Read(event.thread, event.index);
        } else if (event.kind == Event::Write) {
            const auto [written, overwritten] = tracker.Write(event.thread, event.index);
            provenance.instance[i] = written;
            provenance.overwritten[i] = overwritten;
        }
    }
    provenance.instances = tracker.Instances();
    provenance.cells = tracker.Cells();
    return provenance;
}

}  // namespace racelab::array_lesson
