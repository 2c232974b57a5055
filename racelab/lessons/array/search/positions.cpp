/*
 * Numbers the places one worker can stand at in its model's tree of steps, so that a search can
 * hold a worker's place as one small number. In Exact kind a place is its node and offset. In
 * Merged kind, places share a number when their depth, the steps left in their node, the release
 * on entry and the kept recent steps all agree. After() moves a position by one step and caches
 * each (position, read value) pair in an open-addressed table, so a repeated step costs one probe.
 * Add() records each new position's next step and the values it holds.
 */
#include "lessons/array/search/positions.h"

#include <cstring>

#include "execution/text_hash.h"

namespace racelab::array_lesson {

namespace {

// Four raw bytes per number, so each field takes a fixed width in a key.
void Append(std::string& key, std::uint32_t number)
{
    char bytes[sizeof number];
    std::memcpy(bytes, &number, sizeof number);
    key.append(bytes, sizeof bytes);
}

}  // namespace

int KeptSteps(Worker worker)
{
    // The sort reads the next element and then the smallest so far, and
    // only its read after them, of the smallest again, shows which it took:
    // until then the two values decide it. The multiply worker's doubled
    // value stands in the write that its tree records with the read.
    return worker == kSort ? 2 : 0;
}

WorkerPositions::WorkerPositions(const Setup& setup, Worker worker, Kind kind)
    : model_(setup, worker), kind_(kind),
      keep_(kind == Kind::Merged ? static_cast<std::size_t>(KeptSteps(worker)) : 0)
{
    Intern(Place{});
}

WorkerPositions::Position WorkerPositions::After(Position position, std::uint32_t value,
                                                 std::uint8_t& released)
{
    const ModelStep step = Next(position);  // a copy: the tree may grow below
    // Only a read's value changes where the worker goes, so other steps zero it and every value
    // shares one cached transition.
    if (step.kind != ModelStep::Read)
        value = 0;
    // The position fills the high half and the value the low half: position 3 reading 690 gives
    // key (3 << 32) | 690.
    const std::uint64_t key = (static_cast<std::uint64_t>(position) << 32) | value;
    const std::size_t mask = after_.size() - 1;
    std::size_t at = detail::Mix(key) & mask;
    for (; after_[at].key != kNoStep; at = (at + 1) & mask)
        if (after_[at].key == key) {
            released = after_[at].released;
            return after_[at].next;
        }
    Place place = positions_[position];
    released = 0;
    if (step.kind == ModelStep::Read) {
        // A read descends to the child for the value read and starts at that child's first step.
        place.node = model_.Child(place.node, value);
        place.offset = 0;
        released = model_.ReleasedOnEntry(place.node);
    } else {
        ++place.offset;
    }
    ++place.depth;
    // Only the last keep_ steps are kept; for the sort that is two, so merged places still differ
    // by the two values that decide its choice.
    if (keep_ > 0) {
        place.kept.push_back(
            {step.kind, step.index, step.kind == ModelStep::Write ? step.value : value});
        if (place.kept.size() > keep_)
            place.kept.erase(place.kept.begin());
    }
    const Position next = Intern(std::move(place));
    // Keeps the table at most half full, doubling and rehashing before the new transition is
    // stored; the mask needs the size to stay a power of two.
    if (2 * (transitions_ + 1) > after_.size()) {
        std::vector<Transition> old(2 * after_.size());
        old.swap(after_);
        for (const Transition& transition : old)
            if (transition.key != kNoStep)
                Remember(transition);
    }
    Remember({key, next, released});
    ++transitions_;
    return next;
}

void WorkerPositions::Remember(const Transition& transition)
{
    const std::size_t mask = after_.size() - 1;
    std::size_t at = detail::Mix(transition.key) & mask;
    while (after_[at].key != kNoStep)
        at = (at + 1) & mask;
    after_[at] = transition;
}

std::string WorkerPositions::Inserted(Position position) const
{
    const Place& place = positions_[position];
    std::string text = model_.Inserted(place.node);
    // The node's text runs to its next read: drop what comes after here.
    const auto steps = model_.Steps(place.node);
    // Walks back from the node's last step down to offset, taking off the text of each insert not
    // yet taken.
    for (std::size_t at = steps.size(); at-- > place.offset;)
        if (steps[at].kind == ModelStep::Insert)
            text.resize(text.size() - model_.Text(steps[at]).size());
    return text;
}

std::size_t WorkerPositions::MemoryBytes() const
{
    // A map entry takes its key, its value and about two pointers more.
    constexpr std::size_t kEntry = 2 * sizeof(void*);
    return model_.MemoryBytes() + positions_.capacity() * sizeof(Place) +
        keep_ * sizeof(Taken) * positions_.size() + keyBytes_ +
        byKey_.size() * (sizeof(std::string) + sizeof(Position) + kEntry) +
        byKey_.bucket_count() * sizeof(void*) + next_.capacity() * sizeof(ModelStep) +
        after_.capacity() * sizeof(Transition) +
        (held_.capacity() + heldFrom_.capacity()) * sizeof(std::uint32_t);
}

WorkerPositions::Position WorkerPositions::Intern(Place place)
{
    std::string key;
    // Exact places are the tree's own, so node and offset alone tell them apart.
    if (kind_ == Kind::Exact) {
        Append(key, place.node);
        Append(key, place.offset);
        return Add(std::move(key), std::move(place));
    }
    // Everything that decides what the worker does from here.
    Append(key, place.depth);
    const auto steps = model_.Steps(place.node);
    for (std::size_t at = place.offset; at < steps.size(); ++at) {
        const ModelStep& step = steps[at];
        key += static_cast<char>(step.kind);
        key += static_cast<char>(step.index);
        key += static_cast<char>(step.acquire);
        key += static_cast<char>(step.release);
        if (step.kind == ModelStep::Write)
            Append(key, step.value);
        if (step.kind == ModelStep::Insert) {
            key += model_.Text(step);
            key += '\0';
        }
    }
    // The release on entry is still ahead only at a node's first step.
    key += static_cast<char>(place.offset == 0 ? model_.ReleasedOnEntry(place.node) : 0);
    for (const Taken& taken : place.kept) {
        key += static_cast<char>(taken.kind);
        key += static_cast<char>(taken.index);
        Append(key, taken.value);
    }
    return Add(std::move(key), std::move(place));
}

WorkerPositions::Position WorkerPositions::Add(std::string key, Place place)
{
    const std::size_t bytes = key.capacity();
    const auto [found, added] =
        byKey_.try_emplace(std::move(key), static_cast<Position>(positions_.size()));
    if (added) {
        // Needs offset to lie inside the node's steps.
        next_.push_back(model_.Steps(place.node)[place.offset]);
        for (const Taken& taken : place.kept)
            if (taken.kind == ModelStep::Read)
                held_.push_back(taken.value);
        const auto steps = model_.Steps(place.node);
        for (std::size_t at = place.offset; at < steps.size(); ++at)
            if (steps[at].kind == ModelStep::Write)
                held_.push_back(steps[at].value);
        // Marks where this position's run in held_ ends; the previous entry marks where it starts.
        heldFrom_.push_back(static_cast<std::uint32_t>(held_.size()));
        positions_.push_back(std::move(place));
        keyBytes_ += bytes;
    }
    return found->second;
}

}  // namespace racelab::array_lesson
