#pragma once

// The full-screen front end of racelab play: at the Windows console
// (play_terminal_win32.cpp); elsewhere on a terminal library where the build
// has one (play_terminal_curses.cpp), else one that says so
// (play_terminal_none.cpp). A front end only draws the screen that the game
// composes and passes the keys on.

#include <string>
#include <vector>

#include "views/play.h"

namespace racelab {

// Whether this build can play at a terminal.
bool TerminalPlayAvailable();

// A learner at play: the game, and what the front ends do for it beside
// drawing it. The schedule that the game asks to be saved is written where
// it names; a challenge won gives a receipt in the learner's name, added
// to the file of receipts.
class Player {
public:
    Player(Game& game, std::string name, std::string receiptFile);

    Game& Played() { return game_; }
    // Presses the key; what the game answered.
    Game::Answer Press(char key);
    // The receipts made, one a line.
    const std::vector<std::string>& Receipts() const { return receipts_; }

private:
    void KeepReceipt();

    Game& game_;
    std::string name_;  // empty: no receipts
    std::string receiptFile_;
    std::vector<std::string> receipts_;
};

// Draws the game and feeds it the keys until it quits; gives the exit status.
int PlayAtTerminal(Player& player);

}  // namespace racelab
