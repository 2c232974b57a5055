// racelab play at a terminal, drawn with ncurses: the game composes each
// screen as text with colours, and this file only puts it on the terminal
// and reads the keys, redrawing when the terminal changes size.

#include <curses.h>

#include "cli/play_terminal.h"

namespace racelab {

namespace {

// The terminal in full-screen mode while it lives.
class CursesScreen {
public:
    CursesScreen()
    {
        initscr();
        cbreak();
        noecho();
        keypad(stdscr, TRUE);
        curs_set(0);
        if (has_colors()) {
            start_color();
            use_default_colors();
            init_pair(1, COLOR_CYAN, -1);     // the sort
            init_pair(2, COLOR_YELLOW, -1);   // the multiply worker
            init_pair(3, COLOR_GREEN, -1);    // a marked line
            init_pair(4, COLOR_RED, -1);      // damage
            init_pair(5, COLOR_MAGENTA, -1);  // the lock
        }
    }
    CursesScreen(const CursesScreen&) = delete;
    CursesScreen& operator=(const CursesScreen&) = delete;
    ~CursesScreen() { endwin(); }
};

attr_t Attribute(Colour colour)
{
    switch (colour) {
    case Colour::Sort:
        return COLOR_PAIR(1) | A_BOLD;
    case Colour::Multiply:
        return COLOR_PAIR(2) | A_BOLD;
    case Colour::Marked:
        return COLOR_PAIR(3) | A_REVERSE;
    case Colour::Damage:
        return COLOR_PAIR(4) | A_BOLD;
    case Colour::Lock:
        return COLOR_PAIR(5);
    case Colour::Dim:
        return A_DIM;
    case Colour::Title:
        return A_BOLD;
    case Colour::Plain:
        break;
    }
    return A_NORMAL;
}

void Draw(const Game& game)
{
    erase();
    const Screen screen =
        PlayScreen(game, static_cast<std::size_t>(COLS), static_cast<std::size_t>(LINES));
    for (std::size_t row = 0; row < screen.size() && row < static_cast<std::size_t>(LINES); ++row) {
        const ScreenLine& line = screen[row];
        mvaddnstr(static_cast<int>(row), 0, line.text.c_str(), COLS);
        for (const Span& span : line.spans) {
            if (span.begin >= span.end || span.begin >= static_cast<std::size_t>(COLS))
                continue;
            mvchgat(static_cast<int>(row), static_cast<int>(span.begin),
                    static_cast<int>(span.end - span.begin), Attribute(span.colour), 0, nullptr);
        }
    }
    refresh();
}

}  // namespace

bool TerminalPlayAvailable()
{
    return true;
}

int PlayAtTerminal(Game& game)
{
    const CursesScreen screen;
    for (;;) {
        Draw(game);
        const int key = getch();
        if (key == KEY_RESIZE || key == ERR)
            continue;
        if (key < 0 || key > 126)
            continue;
        if (game.Press(static_cast<char>(key)) == Game::Answer::Quit)
            return 0;
    }
}

}  // namespace racelab
