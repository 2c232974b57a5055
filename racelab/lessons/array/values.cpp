/*
 * Answers two questions about the array lesson's values: which 32-bit values an element can hold,
 * with every lineage of each, and which instance each read and write of a traced run moves. The
 * first is a table built once: every (value, lineage) pair sorted by value, the lineages kept in
 * that order, and each distinct value hashed to an open-addressed slot naming its run of lineages.
 * The second replays a run's events in order through a ValueTracker into a Provenance, which Alive
 * and OriginPresent then query.
 */
#include "lessons/array/values.h"

#include <algorithm>

#include "array_steps.h"
#include "lessons/array/threads.h"

namespace racelab::array_lesson {

namespace {

// Every value an element can hold (an initial value doubled 0 to
// kDoublings times, modulo 2^32): every way each comes about, the ways of
// one value together, and the values open-addressed, each with where its
// ways begin and how many there are (none: an empty slot). The check on
// every write of a run and the searches' look-ups of lineages take a probe
// or two, where a sorted table takes a binary search of unpredictable
// branches.
struct PossibleValues {
    std::vector<Lineage> lineages;
    struct Slot {
        std::uint32_t value = 0;
        std::uint16_t first = 0;
        std::uint16_t count = 0;
    };
    std::vector<Slot> slots;

    // The product wraps in 32 bits; the shift and mask keep the bits from 16 up. The mask must be
    // a power of two less one.
    static std::size_t SlotOf(std::uint32_t value, std::size_t mask)
    {
        return static_cast<std::size_t>((value * 0x9E3779B1u) >> 16) & mask;
    }

    const Slot* Find(std::uint32_t value) const
    {
        const std::size_t mask = slots.size() - 1;
        // Linear probing, wrapping at the end. Every filled slot has a count of at least 1, and
        // the table is at most a quarter full, so a miss always ends on an empty slot.
        for (std::size_t at = SlotOf(value, mask); slots[at].count != 0; at = (at + 1) & mask)
            if (slots[at].value == value)
                return &slots[at];
        return nullptr;
    }

    static const PossibleValues& All()
    {
        static const PossibleValues all = [] {
            std::vector<std::pair<std::uint32_t, Lineage>> entries;
            for (std::size_t origin = 0; origin < kArraySize; ++origin) {
                std::uint32_t value = kInitialValues[origin];
                // Gives kDoublings + 1 entries per origin. value *= 2u wraps modulo 2^32, so an
                // initial 3 gives 3, 6, 12 and so on; once a value reaches 0 it stays 0.
                for (int doublings = 0; doublings <= kDoublings; ++doublings, value *= 2u)
                    entries.push_back({value,
                                       {static_cast<std::uint8_t>(origin),
                                        static_cast<std::uint8_t>(doublings)}});
            }
            // Stable, so one value's lineages keep their push order: by origin, and fewest
            // doublings first within an origin.
            std::stable_sort(entries.begin(), entries.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            PossibleValues table;
            for (const auto& entry : entries)
                table.lineages.push_back(entry.second);
            // At most a quarter full, so that a probe rarely goes on.
            std::size_t size = 1;
            // The smallest power of two at least four times the entry count: 30 entries give 120,
            // rounded up to 128.
            while (size < 4 * entries.size())
                size *= 2;
            table.slots.assign(size, Slot{});
            // Each pass gives one run of equal values [i, end) a single slot. Its start in
            // lineages and its length are held in 16 bits.
            for (std::size_t i = 0; i < entries.size();) {
                const std::uint32_t value = entries[i].first;
                std::size_t end = i;
                while (end < entries.size() && entries[end].first == value)
                    ++end;
                std::size_t at = SlotOf(value, size - 1);
                // Each distinct value gets exactly one slot, so the probe only looks for an empty
                // one.
                while (table.slots[at].count != 0)
                    at = (at + 1) & (size - 1);
                table.slots[at] = {value, static_cast<std::uint16_t>(i),
                                   static_cast<std::uint16_t>(end - i)};
                i = end;
            }
            return table;
        }();
        return all;
    }
};

}  // namespace

bool IsPossibleValue(std::uint32_t value)
{
    return PossibleValues::All().Find(value) != nullptr;
}

std::span<const Lineage> LineagesOf(std::uint32_t value)
{
    const PossibleValues& all = PossibleValues::All();
    const PossibleValues::Slot* slot = all.Find(value);
    if (slot == nullptr)
        return {};
    // The value's lineages are adjacent, because they were sorted together.
    return std::span<const Lineage>(all.lineages).subspan(slot->first, slot->count);
}

void ValueTracker::Start()
{
    instances_.clear();
    for (std::size_t i = 0; i < kArraySize; ++i) {
        // Instance i is origin i with no doublings, so the first kArraySize instances match the
        // elements.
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
    // Slides the worker's window, so the former last read becomes the older one. The reset makes
    // the next write the first since this read.
    reads = {reads[1], instance};
    writesSinceRead_[worker] = 0;
    return instance;
}

std::pair<std::int16_t, std::int16_t> ValueTracker::Write(ThreadId worker, int cell)
{
    const auto& reads = reads_[worker];
    std::int16_t instance = reads[1];
    if (worker == kMultiply) {
        // Copied because push_back can reallocate. The child's index is the size before the push,
        // which is always above its parent's.
        const Instance parent = instances_[static_cast<std::size_t>(reads[1])];
        instance = static_cast<std::int16_t>(instances_.size());
        instances_.push_back(
            {parent.origin, static_cast<std::uint8_t>(parent.doublings + 1), reads[1]});
    } else if (writesSinceRead_[worker]++ > 0) {
        // A sort write after the first since a read carries the older read, making a swap. For
        // example, reading instance 2, then instance 3, then writing twice stores 3 and then 2.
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
    // Because a parent's index is always below its child's, one downward pass marks every
    // ancestor. If instance 12 is held and its parent chain is 5 then 1, index 12 marks 5, and
    // later index 5 marks 1.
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
    // Stays -1 for any event that is neither a read nor a write; overwritten stays -1 for reads as
    // well.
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
