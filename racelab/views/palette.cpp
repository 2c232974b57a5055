/*
 * Keeps one Shade for each Colour in a fixed table and looks a colour up by its enum value as the
 * table index. Thread colours cycle through the four thread entries.
 */
#include "views/palette.h"

#include <array>
#include <cstddef>

namespace racelab {

namespace {

// The entries must stay in the enum's order and number kColours, because ShadeOf indexes this
// table by the enum's integer value.
constexpr std::array<Shade, kColours> kShades{{
    {"plain", 0, false, false, false, "", "#222222", "#ffffff"},
    {"thread1", 6, true, false, false, "#5fb3ff", "#2c5aa0", "#e3ecf8"},
    {"thread2", 3, true, false, false, "#ffa94d", "#2e7d32", "#e4f2e4"},
    {"thread3", 2, true, false, false, "#7ee787", "#8e24aa", "#f3e5f5"},
    {"thread4", 4, true, false, false, "#a5b4fc", "#00838f", "#e0f2f1"},
    {"marked", 2, false, true, false, "", "#3a3f4b", "#3a3f4b"},
    {"damage", 1, true, false, false, "#ff5c5c", "#d32f2f", "#ffebee"},
    {"lock", 5, false, false, false, "#e6d35a", "#555555", "#c8c8c8"},
    {"dim", 0, false, false, true, "#8a8f98", "#666666", "#f5f5f5"},
    {"title", 0, true, false, false, "#ffffff", "#222222", "#ffffff"},
}};

}  // namespace

Colour ThreadColour(ThreadId thread)
{
    // Threads wrap round the four thread colours. Thread 0 and thread 4 both get Thread1, and
    // thread 5 gets Thread2 because 5 % 4 is 1.
    return static_cast<Colour>(static_cast<int>(Colour::Thread1) + thread % 4);
}

const Shade& ShadeOf(Colour colour)
{
    return kShades[static_cast<std::size_t>(colour)];
}

}  // namespace racelab
