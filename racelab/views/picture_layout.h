#pragma once

// Where the picture of a traced run (svg.h) puts things, as data: the lanes
// and the cells' columns side by side, and the timeline below, a block for
// each stretch between two switches with a row for each thing it did, and
// every step that a cause names on a row of its own. The drawing reads
// these positions; the tests check them.

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "lessons/lesson.h"

namespace racelab::picture {

// In pixels: the first thread's lane, a column for each cell, the other
// threads' lanes, side by side; rows of the timeline below one another.
constexpr int kMargin = 16;
constexpr int kLaneWidth = 300;
constexpr int kColumnWidth = 40;
constexpr int kLaneGap = 12;
constexpr int kRowHeight = 18;
constexpr int kBlockHeader = 18;
constexpr int kSwitchGap = 28;
// As wide as two lanes and ten columns at least, so that the heading, the
// legend and the captions fit whatever the lesson's cells.
constexpr int kLeastWidth = 2 * kMargin + 2 * kLaneWidth + 2 * kLaneGap + 10 * kColumnWidth;

// Where the lanes and the columns stand for a lesson's threads and cells.
class Geometry {
public:
    Geometry(std::size_t threads, std::size_t cells)
        : threads_(static_cast<int>(threads)), columns_(static_cast<int>(cells)),
          columnWidth_(std::max(kColumnWidth, (kLeastWidth - LanesWidth()) / std::max(columns_, 1)))
    {
    }

    int Columns() const { return columns_; }
    int ColumnWidth() const { return columnWidth_; }
    int GridX() const { return kMargin + kLaneWidth + kLaneGap; }
    int GridWidth() const { return columnWidth_ * columns_; }
    int Width() const
    {
        return GridX() + GridWidth() + (threads_ - 1) * (kLaneGap + kLaneWidth) + kMargin;
    }
    // The left edge of the thread's lane: the first left of the columns,
    // the others right of them.
    int LaneX(ThreadId thread) const
    {
        if (thread == 0)
            return kMargin;
        return GridX() + GridWidth() + kLaneGap + (thread - 1) * (kLaneWidth + kLaneGap);
    }
    // Whether the lane stands left of the columns.
    static bool LeftOfColumns(ThreadId thread) { return thread == 0; }
    // The middle of the cell's column.
    int ColumnCentre(int index) const { return GridX() + index * columnWidth_ + columnWidth_ / 2; }

private:
    // All but the columns: the margins, the lanes and the gaps beside them.
    int LanesWidth() const { return 2 * kMargin + threads_ * (kLaneWidth + kLaneGap); }

    int threads_;
    int columns_;
    int columnWidth_;
};

// One row of the timeline: steps of one worker within one stretch.
struct Row {
    std::size_t stretch = 0;
    std::size_t first = 0;
    std::size_t last = 0;
    std::string label;   // what the steps did: "reads cells 1 to 5"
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

// The timeline of the traced run, from `top` down, its rows labelled in
// the lesson's words. The causes are the run's own.
Timeline LayOutTimeline(const Lesson& lesson, const Outcome& traced,
                        const std::vector<Cause>& causes, int top);

}  // namespace racelab::picture
