#pragma once

// The ways a text can be the two workers' insertions interleaved: each
// worker's fixed texts in its own order, and for each value it prints
// (a slot, shapes.h) a number that some element can hold. The text's form
// alone decides this, before any schedule is tried; the search then asks
// only for values that some way allows.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "lessons/array/search/shapes.h"
#include "lessons/array/threads.h"
#include "shared_array.h"

namespace racelab::array_lesson {

class TextSplit {
public:
    TextSplit(const std::string& text, const std::array<WorkerShape, 2>& shapes);

    // Some interleaving of the two workers' insertions makes the text.
    bool Possible() const { return possible_; }
    // The length of the longest beginning of the text that some
    // interleaving makes: where the text departs from every output's form.
    std::size_t Reach() const { return reach_; }
    // The values the slot can print in some way that makes the whole text.
    const std::vector<std::uint32_t>& Candidates(Worker worker, int slot) const
    {
        return candidates_[worker][static_cast<std::size_t>(slot)];
    }

    // Each worker's printed values, by slot.
    using Values = std::array<std::vector<std::uint32_t>, 2>;
    // A way to make the text: each worker's printed values, and for each,
    // whether the other worker had made its last write (had begun its
    // insertions after them) before the worker's insertion just before
    // that value's read, so before the read.
    struct Way {
        Values values;
        std::array<std::vector<bool>, 2> afterOthersWrites;
        bool operator<(const Way& other) const
        {
            return std::tie(values, afterOthersWrites) <
                std::tie(other.values, other.afterOthersWrites);
        }
    };
    // Every way that makes the text in which both workers' reads of each
    // element agree; nothing when there are more than `most`. Where both
    // read an element after both workers' last writes (each had begun the
    // insertions that follow the other's writes before its own read), they
    // read the same value: nothing writes it any more.
    std::optional<std::vector<Way>> Ways(std::size_t most) const;

private:
    struct Move {
        std::size_t length = 0;
        std::uint32_t value = 0;
    };
    std::size_t Index(std::size_t position, std::size_t sort, std::size_t multiply) const
    {
        return (position * (counts_[0] + 1) + sort) * (counts_[1] + 1) + multiply;
    }
    // The ways the worker's insertion number `at` continues the text at
    // position: its fixed text, or each number that fits.
    std::vector<Move> Moves(std::size_t position, Worker worker, std::size_t at) const;
    // Calls visit(position, sort, multiply, move) for each state that one
    // more insertion of the worker reaches from the one given.
    template <typename Visit>
    void ForEachNext(std::size_t position, std::size_t sort, std::size_t multiply, Worker worker,
                     const Visit& visit) const;
    // Fill fromStart_ and reach_; then toEnd_ and possible_; then
    // candidates_, from both.
    void ReachFromStart();
    void ReachToEnd();
    void FindCandidates();
    // Whether the way, made from the worker's insertion `at` on, lets the
    // reads of the element that its next slot reads agree, where the
    // other worker's read of it is in the way too.
    bool ReadsAgree(const Way& way, Worker worker, std::size_t at) const;

    std::string text_;
    const std::array<WorkerShape, 2>& shapes_;
    std::array<std::size_t, 2> counts_{};
    std::vector<bool> fromStart_;  // the text up to position is made so
    std::vector<bool> toEnd_;      // and the rest of it can be made from there
    bool possible_ = false;
    std::size_t reach_ = 0;
    std::array<std::vector<std::vector<std::uint32_t>>, 2> candidates_;
    // By worker: the slot of its last print read of each element, or -1.
    std::array<std::array<int, kArraySize>, 2> lastReadOf_{};
};

}  // namespace racelab::array_lesson
