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
            // A pair for each basic colour, numbered as the colour.
            for (short basic = 1; basic <= 7; ++basic)
                init_pair(basic, basic, -1);
        }
    }
    CursesScreen(const CursesScreen&) = delete;
    CursesScreen& operator=(const CursesScreen&) = delete;
    ~CursesScreen() { endwin(); }
};

// A colour as the palette says a terminal shows it.
attr_t Attribute(Colour colour)
{
    const Shade& shade = ShadeOf(colour);
    attr_t attribute = shade.basic != 0 ? COLOR_PAIR(shade.basic) : A_NORMAL;
    if (shade.bold)
        attribute |= A_BOLD;
    if (shade.reverse)
        attribute |= A_REVERSE;
    if (shade.dim)
        attribute |= A_DIM;
    return attribute;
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

int PlayAtTerminal(Player& player)
{
    const CursesScreen screen;
    for (;;) {
        Draw(player.Played());
        const int key = getch();
        if (key == KEY_RESIZE || key == ERR)
            continue;
        if (key < 0 || key > 126)
            continue;
        if (player.Press(static_cast<char>(key)) == Game::Answer::Quit)
            return 0;
    }
}

}  // namespace racelab
