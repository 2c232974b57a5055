#pragma once

// A program's output read back from the console screen buffer that was its
// standard output. Before the program starts, every cell of the buffer holds
// kUnwritten, a character that no program prints, and the cursor stands at
// the top left; the program then writes text with CR LF line ends, each line
// on a row of its own. A console keeps no line ends and no trailing blanks,
// but the cells written say where each line ends, blanks and empty lines
// included, so such an output comes back byte for byte.
//
// What a console does not keep as it was written is refused rather than
// guessed: a line that reaches the right edge (the console wraps it, and
// consoles differ in how a line of exactly the row's width ends), an output
// that reaches the bottom row (the console may have scrolled it), and cells
// left unwritten before the end of a line or a cursor standing short of it
// (a tab, a backspace, a lone carriage return). A line feed without a
// carriage return comes back as CR LF, as the console shows it.

#include <cstddef>
#include <string>
#include <vector>

namespace racelab {

// A character of Unicode's private use area.
inline constexpr wchar_t kUnwritten = L'\xE000';

struct ConsoleRows {
    std::size_t width = 0;   // cells in a row of the buffer
    std::size_t height = 0;  // rows in the buffer
    // The rows from the top down to the cursor's, each of `width` cells.
    std::vector<std::wstring> rows;
    std::size_t cursorColumn = 0;
    std::size_t cursorRow = 0;
};

struct WrittenText {
    std::wstring text;      // the output, when it could be read back
    const char* refusal{};  // else why not: "a line reaches the right edge"
};

WrittenText ReadBack(const ConsoleRows& screen);

}  // namespace racelab
