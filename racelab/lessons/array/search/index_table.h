#pragma once

// An open-addressed set of numbers into a vector, with the equality and the
// hash of what they number: the searches keep each state once in a vector
// and find it again through this. A slot holds the number and half of its
// hash, at eight bytes: a probe compares the half first, so that it
// rarely reaches into the vector for an entry that differs, and the table
// grows without hashing again. So a longer probe costs little, and the table
// fills to three quarters before it doubles.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace racelab::array_lesson {

class IndexTable {
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;

    // Brings the slot where a look-up of the hash begins towards the cache,
    // for a look-up soon after: the table is larger than the caches, and
    // that slot is nearly always a miss.
    void Prefetch(std::uint64_t hash) const
    {
        __builtin_prefetch(&slots_[(hash >> 32) & (slots_.size() - 1)]);
    }
    // The number of the entry equal to the one looked for; kNone if none.
    template <class Equal>
    std::uint32_t Find(std::uint64_t hash, const Equal& equal) const
    {
        const std::uint64_t high = hash >> 32;
        for (std::size_t at = high & (slots_.size() - 1); slots_[at] != kEmpty;
             at = (at + 1) & (slots_.size() - 1))
            if (slots_[at] >> 32 == high && equal(Index(slots_[at])))
                return Index(slots_[at]);
        return kNone;
    }
    // The number of the entry equal to the candidate, and false; or the
    // candidate's own number, now in the table, and true.
    template <class Equal>
    std::pair<std::uint32_t, bool> Insert(std::uint32_t candidate, std::uint64_t hash,
                                          const Equal& equal)
    {
        if ((count_ + 1) * 4 > slots_.size() * 3)
            Grow();
        const std::uint64_t high = hash >> 32;
        std::size_t at = high & (slots_.size() - 1);
        for (; slots_[at] != kEmpty; at = (at + 1) & (slots_.size() - 1)) {
            if (slots_[at] >> 32 == high && equal(Index(slots_[at])))
                return {Index(slots_[at]), false};
        }
        slots_[at] = high << 32 | candidate;
        ++count_;
        return {candidate, true};
    }
    void Clear()
    {
        slots_.assign(16, kEmpty);
        slots_.shrink_to_fit();
        count_ = 0;
    }
    std::size_t MemoryBytes() const { return slots_.capacity() * sizeof(std::uint64_t); }

private:
    // No entry has the number kNone, so no slot holds this.
    static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};

    static std::uint32_t Index(std::uint64_t slot) { return static_cast<std::uint32_t>(slot); }

    void Grow()
    {
        std::vector<std::uint64_t> old(std::max<std::size_t>(16, slots_.size() * 2), kEmpty);
        old.swap(slots_);
        for (const std::uint64_t slot : old) {
            if (slot == kEmpty)
                continue;
            std::size_t at = (slot >> 32) & (slots_.size() - 1);
            while (slots_[at] != kEmpty)
                at = (at + 1) & (slots_.size() - 1);
            slots_[at] = slot;
        }
    }

    std::vector<std::uint64_t> slots_ = std::vector<std::uint64_t>(16, kEmpty);
    std::size_t count_ = 0;
};

// Values kept once each and known by their number, such as the arrays a
// search reaches: a state then holds the number, not the value. Each
// value's hash is kept beside it, for a value made from it by a change
// whose effect on the hash is known. The values lie in blocks of a fixed
// size: a pool that grows never moves them (so a value once had stays
// where it is), and takes no more than one block beyond what it holds.
template <class Value, class Hash>
class Pool {
public:
    std::uint32_t Intern(const Value& value) { return Intern(value, Hash{}(value)); }
    // With the value's hash, Hash{}(value), known already.
    std::uint32_t Intern(const Value& value, std::uint64_t hash)
    {
        const auto candidate = static_cast<std::uint32_t>(size_);
        const auto [index, added] =
            table_.Insert(candidate, hash, [&](std::uint32_t i) { return At(i).value == value; });
        if (added) {
            if (size_ % kBlock == 0)
                // Left uninitialised, as each entry is written before it is
                // read (the page's library lacks make_unique_for_overwrite).
                blocks_.push_back(std::unique_ptr<Entry[]>(new Entry[kBlock]));
            blocks_.back()[size_ % kBlock] = {value, hash};
            ++size_;
        }
        return index;
    }
    // For an Intern() of a value with this hash soon after.
    void Prefetch(std::uint64_t hash) const { table_.Prefetch(hash); }
    const Value& operator[](std::uint32_t index) const { return At(index).value; }
    std::uint64_t HashOf(std::uint32_t index) const { return At(index).hash; }
    std::size_t Size() const { return size_; }
    std::size_t MemoryBytes() const
    {
        return blocks_.size() * kBlock * sizeof(Entry) +
            blocks_.capacity() * sizeof(std::unique_ptr<Entry[]>) + table_.MemoryBytes();
    }

private:
    struct Entry {
        Value value;
        std::uint64_t hash;
    };
    static constexpr std::size_t kBlockBits = 10;
    static constexpr std::size_t kBlock = std::size_t{1} << kBlockBits;

    const Entry& At(std::uint32_t index) const
    {
        return blocks_[index >> kBlockBits][index & (kBlock - 1)];
    }

    std::vector<std::unique_ptr<Entry[]>> blocks_;
    std::size_t size_ = 0;
    IndexTable table_;
};

}  // namespace racelab::array_lesson
