#pragma once

// What one printed output shows, judged from its text: whether the
// reference program could have printed it and, if not, which kinds of
// damage it shows, each with why. Some kinds can be read off the text for
// certain; others only a schedule shows, and the text can at most make
// them possible.

#include <array>
#include <string>
#include <utility>

#include "execution/execution.h"

namespace racelab {

struct Verdict {
    bool locked = false;     // one of the outputs that the reference program prints
    bool wellFormed = true;  // a text that the threads can print
    DamageSet certain;
    DamageSet possible;  // not certain, but shown by a schedule or hinted
    // Why, for each kind certain or possible, in a few words.
    std::array<std::string, kMaxKinds> why;
    // Why the reference program cannot print it, for a text that is not
    // locked.
    std::string forbidden;

    // Adds the kind as certain or possible, with why; a kind already
    // certain keeps its why, and so does one already possible that is
    // added as possible again.
    template <class Kind>
    void Add(bool isCertain, Kind damage, std::string reason)
    {
        AddKind(isCertain, static_cast<int>(damage), std::move(reason));
    }

private:
    void AddKind(bool isCertain, int damage, std::string reason);
};

}  // namespace racelab
