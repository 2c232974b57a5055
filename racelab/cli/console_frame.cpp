/*
 * Turns play's composed screen into a grid of coloured character cells, and the grid into
 * virtual-terminal text. CellGrid copies each screen line into its row and colours the spans'
 * columns. TerminalSequences walks the rows, puts the cursor at each row's start, and switches
 * rendition only where the colour changes.
 */
#include "cli/console_frame.h"

#include <algorithm>

namespace racelab {

namespace {

// Select Graphic Rendition: each colour from the plain one, so that nothing
// of the previous colour stays; as the palette says.
std::string Rendition(Colour colour)
{
    const Shade& shade = ShadeOf(colour);
    // Starting with 0 resets every attribute, so a colour never inherits bold or reverse from the
    // one before. For example, bold with basic 2 gives "\x1b[0;1;32m".
    std::string sequence = "\x1b[0";
    if (shade.bold)
        sequence += ";1";
    if (shade.basic != 0)
        sequence += ";3" + std::to_string(shade.basic);
    if (shade.reverse)
        sequence += ";7";
    if (shade.dim)
        sequence += ";90";
    return sequence + "m";
}

bool Printable(char c)
{
    return c >= ' ' && c <= '~';
}

}  // namespace

CellGrid::CellGrid(const Screen& screen, std::size_t width, std::size_t height)
    : width_(width), height_(height), cells_(width * height)
{
    // Screen rows past height are dropped, and rows the screen does not reach stay blank. Spans
    // are clipped at width and can colour cells past the end of the line's text.
    for (std::size_t row = 0; row < height && row < screen.size(); ++row) {
        const ScreenLine& line = screen[row];
        Cell* cells = &cells_[row * width];
        const std::size_t length = std::min(line.text.size(), width);
        for (std::size_t column = 0; column < length; ++column)
            cells[column].character = Printable(line.text[column]) ? line.text[column] : '?';
        for (const Span& span : line.spans)
            for (std::size_t column = span.begin; column < span.end && column < width; ++column)
                cells[column].colour = span.colour;
    }
}

std::string TerminalSequences(const CellGrid& grid)
{
    std::string sequences;
    for (std::size_t row = 0; row < grid.Height(); ++row) {
        sequences += "\x1b[" + std::to_string(row + 1) + ";1H";
        std::size_t end = grid.Width();
        // Trailing cells that are blank and plain are not written; the "\x1b[K" below erases them,
        // which also clears what an earlier frame left there.
        while (end > 0 && grid.At(end - 1, row).character == ' ' &&
               grid.At(end - 1, row).colour == Colour::Plain)
            --end;
        Colour current = Colour::Plain;
        for (std::size_t column = 0; column < end; ++column) {
            const Cell& cell = grid.At(column, row);
            if (cell.colour != current) {
                sequences += Rendition(cell.colour);
                current = cell.colour;
            }
            sequences += cell.character;
        }
        // The row ends in the plain colour, so the erase and the next row's cursor move start
        // plain.
        if (current != Colour::Plain)
            sequences += Rendition(Colour::Plain);
        if (end < grid.Width())
            sequences += "\x1b[K";
    }
    return sequences;
}

}  // namespace racelab
