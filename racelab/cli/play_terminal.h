#pragma once

// The full-screen front end of racelab play: at the Windows console
// (play_terminal_win32.cpp); elsewhere on a terminal library where the build
// has one (play_terminal_curses.cpp), else one that says so
// (play_terminal_none.cpp). A front end only draws the screen that the game
// composes and passes the keys on.

#include "views/play.h"

namespace racelab {

// Whether this build can play at a terminal.
bool TerminalPlayAvailable();

// Draws the game and feeds it the keys until it quits; gives the exit status.
int PlayAtTerminal(Game& game);

// Presses the key, and when the game asks for the schedule made to be
// saved, writes it where the game names; what the game answered.
Game::Answer Press(Game& game, char key);

}  // namespace racelab
