#pragma once

// play's composed screen laid out on a console of a given size, one cell per
// character position with its colour; and the virtual-terminal sequences
// that draw those cells. The Windows console front end draws the cells
// either way: with the sequences where the console follows them, else cell
// by cell through the console's own calls.

#include <cstddef>
#include <string>
#include <vector>

#include "views/play.h"

namespace racelab {

struct Cell {
    char character = ' ';
    Colour colour = Colour::Plain;
};

// width x height cells: each line of the screen from the left edge of its
// row, cut at the right edge, and no line below the bottom row; every other
// cell blank and plain. A character other than printable ASCII shows as '?',
// so that nothing drawn moves the cursor.
class CellGrid {
public:
    CellGrid(const Screen& screen, std::size_t width, std::size_t height);

    std::size_t Width() const { return width_; }
    std::size_t Height() const { return height_; }
    const Cell& At(std::size_t column, std::size_t row) const
    {
        return cells_[row * width_ + column];
    }

private:
    std::size_t width_;
    std::size_t height_;
    std::vector<Cell> cells_;
};

// The sequences that draw the whole grid from the top left corner, each
// colour as the curses front end shows it, leaving the plain colours set.
// A row's blank plain end is erased rather than written, and nothing is
// written past the last column, so the screen never scrolls.
std::string TerminalSequences(const CellGrid& grid);

}  // namespace racelab
