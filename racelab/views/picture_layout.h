#pragma once

// Where the picture of a traced run (svg.h) puts things, as data: the lanes
// and the array's columns side by side, and the timeline below, a block for
// each stretch between two switches with a row for each thing it did, and
// every step that a cause names on a row of its own. The drawing reads
// these positions; the tests check them.

#include <cstddef>
#include <string>
#include <vector>

#include "causes/actions.h"
#include "causes/causes.h"
#include "execution/execution.h"
#include "shared_array.h"

namespace racelab::picture {

// In pixels: the sort's lane, the ten columns, the multiply worker's lane,
// side by side; rows of the timeline below one another.
constexpr int kMargin = 16;
constexpr int kLaneWidth = 300;
constexpr int kColumnWidth = 40;
constexpr int kLaneGap = 12;
constexpr int kColumns = static_cast<int>(kArraySize);
constexpr int kSortLaneX = kMargin;
constexpr int kGridX = kSortLaneX + kLaneWidth + kLaneGap;
constexpr int kGridWidth = kColumnWidth * kColumns;
constexpr int kMultiplyLaneX = kGridX + kGridWidth + kLaneGap;
constexpr int kWidth = kMultiplyLaneX + kLaneWidth + kMargin;
constexpr int kRowHeight = 18;
constexpr int kBlockHeader = 18;
constexpr int kSwitchGap = 28;

// The left edge of the worker's lane.
constexpr int LaneX(Worker worker)
{
    return worker == Worker::Sort ? kSortLaneX : kMultiplyLaneX;
}

// The middle of the element's column.
constexpr int ColumnCentre(int index)
{
    return kGridX + index * kColumnWidth + kColumnWidth / 2;
}

// One row of the timeline: steps of one worker within one stretch.
struct Row {
    std::size_t stretch = 0;
    std::size_t first = 0;
    std::size_t last = 0;
    std::string label;   // what the steps did: "sorts positions 1 to 5"
    bool named = false;  // a single step that a cause names
    int top = 0;

    int Middle() const { return top + kRowHeight / 2; }
};

// One stretch of one worker between two switches, its rows inside it.
struct Block {
    Stretch stretch;
    int top = 0;
    int bottom = 0;
    int switchY = 0;  // the middle of the gap before it
};

struct Timeline {
    std::vector<Row> rows;  // in the order of their steps
    std::vector<Block> blocks;
    std::vector<std::size_t> rowOf;  // for each step of the trace, its row
    int bottom = 0;                  // below the last block

    const Row& RowOf(std::size_t step) const { return rows[rowOf[step]]; }
};

// The timeline of the traced run, from `top` down. The causes are the
// run's own (FindCauses).
Timeline LayOutTimeline(const Outcome& traced, const std::vector<Cause>& causes, int top);

}  // namespace racelab::picture
