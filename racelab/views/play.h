#pragma once

// The screen of racelab play, composed from the game (game/game.h) as lines
// of text with colours, so that a terminal, a Windows console and the page
// draw it alike and a script prints it: each worker's source around the
// line of its next step, the array with what each worker holds of it, the
// lock, the output so far, what the game said, and the keys.

#include <cstdint>
#include <string>
#include <vector>

#include "game/game.h"

namespace racelab {

enum class Colour : std::uint8_t { Plain, Sort, Multiply, Marked, Damage, Lock, Dim, Title };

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

// The keys and what they do, as the screen shows them.
inline constexpr const char* kPlayKeys =
    "s/m step sort/multiply  S/M to its next print  1/2 to its end  u undo  r restart  "
    "c challenge  w save  ? help  q quit";

// The game's screen in at most `height` lines of at most `width`
// characters (at least 40 by 12). Composing it may search for the fewest
// preemptions of the challenge, which the help tells.
Screen PlayScreen(const Game& game, std::size_t width, std::size_t height);

}  // namespace racelab
