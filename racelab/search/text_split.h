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
#include <vector>

#include "search/shapes.h"

namespace racelab {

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
        return candidates_[Slot(worker)][static_cast<std::size_t>(slot)];
    }

    // Each worker's printed values, by slot, in every way that makes the
    // text; nothing when there are more than `most` ways.
    using Values = std::array<std::vector<std::uint32_t>, 2>;
    std::optional<std::vector<Values>> Ways(std::size_t most) const;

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

    std::string text_;
    const std::array<WorkerShape, 2>& shapes_;
    std::array<std::size_t, 2> counts_{};
    std::vector<bool> fromStart_;  // the text up to position is made so
    std::vector<bool> toEnd_;      // and the rest of it can be made from there
    bool possible_ = false;
    std::size_t reach_ = 0;
    std::array<std::vector<std::vector<std::uint32_t>>, 2> candidates_;
};

}  // namespace racelab
