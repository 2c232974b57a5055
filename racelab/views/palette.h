#pragma once

// The colours racelab draws in, each named by what it shows, and how each
// front end shows it: a terminal's or a console's basic colour and
// rendition, the page's colour on its dark screen, and a picture's ink and
// fill. Every front end maps from here.

#include <cstdint>

#include "execution/traced.h"

namespace racelab {

enum class Colour : std::uint8_t {
    Plain,
    Thread1,  // a thread's text and marks, the first thread's first
    Thread2,
    Thread3,
    Thread4,
    Marked,  // the line of a thread's next step
    Damage,  // what went wrong, and a challenge won
    Lock,
    Dim,
    Title,
};
inline constexpr int kColours = 10;

// The thread's colour.
Colour ThreadColour(ThreadId thread);

struct Shade {
    const char* name;  // "thread1": the page's class c-thread1
    // A terminal's basic colour, by its number in the terminals' own
    // order (1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan), 0 for
    // the terminal's own.
    int basic;
    bool bold;
    bool reverse;
    bool dim;
    const char* screen;  // on the page's dark screen: "#5fb3ff"; empty for its own
    const char* ink;     // in a picture, lines and text: "#2c5aa0"
    const char* fill;    // in a picture, a light fill: "#e3ecf8"
};

const Shade& ShadeOf(Colour colour);

}  // namespace racelab
