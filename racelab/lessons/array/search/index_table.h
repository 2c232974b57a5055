#pragma once

// An open-addressed set of numbers into a vector, with the equality and the
// hash of what they number: the searches keep each state once in a vector
// and find it again through this, at four bytes a slot.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace racelab::array_lesson {

class IndexTable {
public:
    template <class Hash, class Equal>
    std::pair<std::uint32_t, bool> Insert(std::uint32_t candidate, std::uint64_t hash,
                                          const Hash& hashOf, const Equal& equal)
    {
        if ((count_ + 1) * 2 > slots_.size())
            Grow(hashOf);
        std::size_t at = hash & (slots_.size() - 1);
        for (; slots_[at] != kEmpty; at = (at + 1) & (slots_.size() - 1)) {
            if (equal(slots_[at]))
                return {slots_[at], false};
        }
        slots_[at] = candidate;
        ++count_;
        return {candidate, true};
    }
    void Clear()
    {
        slots_.assign(16, kEmpty);
        slots_.shrink_to_fit();
        count_ = 0;
    }
    std::size_t MemoryBytes() const { return slots_.capacity() * sizeof(std::uint32_t); }

private:
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;

    template <class Hash>
    void Grow(const Hash& hashOf)
    {
        std::vector<std::uint32_t> old(std::max<std::size_t>(16, slots_.size() * 2), kEmpty);
        old.swap(slots_);
        for (const std::uint32_t index : old) {
            if (index == kEmpty)
                continue;
            std::size_t at = hashOf(index) & (slots_.size() - 1);
            while (slots_[at] != kEmpty)
                at = (at + 1) & (slots_.size() - 1);
            slots_[at] = index;
        }
    }

    std::vector<std::uint32_t> slots_ = std::vector<std::uint32_t>(16, kEmpty);
    std::size_t count_ = 0;
};

// Values kept once each and known by their number, such as the arrays a
// search reaches: a state then holds the number, not the value.
template <class Value, class Hash>
class Pool {
public:
    std::uint32_t Intern(const Value& value)
    {
        const auto candidate = static_cast<std::uint32_t>(values_.size());
        const auto [index, added] = table_.Insert(
            candidate, Hash{}(value), [this](std::uint32_t i) { return Hash{}(values_[i]); },
            [&](std::uint32_t i) { return values_[i] == value; });
        if (added)
            values_.push_back(value);
        return index;
    }
    const Value& operator[](std::uint32_t index) const { return values_[index]; }
    std::size_t Size() const { return values_.size(); }
    std::size_t MemoryBytes() const
    {
        return values_.capacity() * sizeof(Value) + table_.MemoryBytes();
    }

private:
    std::vector<Value> values_;
    IndexTable table_;
};

}  // namespace racelab::array_lesson
