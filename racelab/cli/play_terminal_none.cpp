// racelab play where the build has no terminal library: the scripted mode
// still plays; at a terminal, play says it cannot.

#include "cli/play_terminal.h"

namespace racelab {

bool TerminalPlayAvailable()
{
    return false;
}

int PlayAtTerminal(Player&)
{
    return 2;
}

}  // namespace racelab
