#pragma once

// What one printed output of mutu or galmee shows, judged from its text:
// whether the lock allows it and, if not, which kinds of damage it shows.
// Some kinds can be read off the text for certain (the order of the lines,
// two array lines in one, a whole line's values); others only a schedule
// shows, and the text can at most make them possible.

#include <string>
#include <vector>

#include "execution/execution.h"

namespace racelab {

struct Verdict {
    bool locked = false;     // one of the outputs the lock allows
    bool wellFormed = true;  // a text the workers can print (Unprintable())
    DamageSet certain;
    DamageSet possible;  // not certain, but shown by a schedule or hinted
};

Verdict JudgeText(const std::string& output);

// "as with the lock", or the kinds, certain ones first.
std::string VerdictText(const Verdict& verdict);

// The output's lines as the user saw them, each marked with what the text
// shows wrong in it; each line ends in "\n".
std::string MarkedLines(const std::string& output);

}  // namespace racelab
