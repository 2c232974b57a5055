// racelab play: the learner is the scheduler, at a terminal or, with
// --keys, from a script that prints the last screen.

#include <cstdio>
#include <fstream>
#include <iterator>

#include "cli/commands.h"
#include "cli/play_terminal.h"
#include "cli/report.h"
#include "console.h"
#include "execution/placements.h"
#include "launch/launch.h"
#include "views/play.h"

namespace racelab {

int Execute(const PlayCommand& command)
{
    const Placement* placement = PlacementFor(command.program, command.lock);
    if (placement == nullptr)
        return Refuse(command.lock + " is not a placement of the lock; the placements are " +
                      std::string(PlacementNames()));

    std::string keys = command.keys;
    if (!command.keyFile.empty()) {
        std::ifstream file(command.keyFile, std::ios::binary);
        if (!file)
            return Refuse("cannot read the keys from " + command.keyFile);
        keys.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    const bool scripted = !command.keys.empty() || !command.keyFile.empty();
    if (!scripted) {
        if (!StandardInputIsTerminal() || !StandardOutputIsTerminal())
            return Refuse("play draws its screen at a terminal, and standard input or output is "
                          "not one; --keys plays a script without one");
        if (!TerminalPlayAvailable())
            return Refuse("this build of racelab has no terminal library to play with; --keys "
                          "plays a script without one");
    }

    Game game(command.program, *placement, command.save);
    if (!scripted)
        return PlayAtTerminal(game);
    // Each key is answered as at a terminal, screen and all; the last
    // screen is printed.
    for (const char key : keys) {
        if (key == ' ' || key == '\n' || key == '\r' || key == '\t')
            continue;
        if (game.Press(key) == Game::Answer::Quit)
            break;
        (void)PlayScreen(game, command.width, command.height);
    }
    for (const ScreenLine& line : PlayScreen(game, command.width, command.height)) {
        std::string text = line.text;
        text.erase(text.find_last_not_of(' ') + 1);
        SayLine(text);
    }
    runtime::cout.Flush();
    return 0;
}

}  // namespace racelab
