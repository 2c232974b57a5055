/*
 * Rebuilds a program's output from the console rows read down to the cursor. It first checks that
 * the rows are whole and stop above the bottom row. Each row is then cut at its last written cell
 * and the rows are joined with CR LF, and any layout the console may have changed is refused.
 */
#include "launch/console_text.h"

namespace racelab {

namespace {

// The cells a row had written: from its left edge up to its last written
// cell.
std::size_t WrittenLength(const std::wstring& row)
{
    // Written blanks count, since only kUnwritten marks unwritten cells. A row holding nothing but
    // kUnwritten has length 0, which is an empty line.
    const std::size_t last = row.find_last_not_of(kUnwritten);
    return last == std::wstring::npos ? 0 : last + 1;
}

}  // namespace

WrittenText ReadBack(const ConsoleRows& screen)
{
    if (screen.rows.size() != screen.cursorRow + 1)
        return {{}, "the rows read are not those down to the cursor's"};
    for (const std::wstring& cells : screen.rows)
        if (cells.size() != screen.width)
            return {{}, "a row was not read whole"};
    if (screen.cursorRow + 1 >= screen.height)
        return {{}, "the output reaches the bottom row, where the console scrolls"};
    WrittenText written;
    for (std::size_t row = 0; row <= screen.cursorRow; ++row) {
        const std::wstring& cells = screen.rows[row];
        const std::size_t length = WrittenLength(cells);
        if (length == screen.width)
            return {{}, "a line reaches the right edge, where the console wraps it"};
        // An unwritten cell before the last written one is a gap, such as cells that a tab passed
        // over.
        if (cells.find(kUnwritten) < length)
            return {{}, "a line has cells that were passed over, not written"};
        written.text.append(cells, 0, length);
        // The last row gets no line end. The cursor must stand just past its last written cell:
        // after "ab", at column 2.
        if (row < screen.cursorRow)
            written.text += L"\r\n";
        else if (screen.cursorColumn != length)
            return {{}, "the cursor went back over the last line"};
    }
    return written;
}

}  // namespace racelab
