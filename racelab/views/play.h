#pragma once

// The screen of racelab play, composed from the game (game/game.h) as lines
// of text with colours, so that a terminal, a Windows console and the page
// draw it alike and a script prints it: each thread's source around the
// line of its next step, the shared cells with what each thread holds of
// them, the locks, the output so far, what the game said, and the keys.

#include <cstddef>
#include <string>
#include <vector>

#include "game/game.h"
#include "views/palette.h"

namespace racelab {

struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
    Colour colour = Colour::Plain;
};

struct ScreenLine {
    std::string text;
    std::vector<Span> spans;  // parts in a colour; the rest plain
};

using Screen = std::vector<ScreenLine>;

// The keys and what they do, as the screen's last line shows them:
// "a/b step a/b  A/B to its next print  ...  q quit".
std::string KeyLine(const std::vector<KeyGroup>& keys);

// The game's screen in at most `height` lines of at most `width`
// characters (at least 40 by 12). Composing it may search for the fewest
// preemptions of the challenge, which the help tells.
Screen PlayScreen(const Game& game, std::size_t width, std::size_t height);

}  // namespace racelab
