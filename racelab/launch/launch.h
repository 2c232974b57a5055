#pragma once

// Runs a program and captures its standard output, the way a user would see
// it: at a terminal, through a pipe, or into a file. What differs per system
// is in launch_posix.cpp and launch_win32.cpp.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace racelab {

// A terminal is what a user's own window gives a program: on POSIX systems
// a pseudo-terminal; on Windows a console, a screen buffer of racelab's own
// console that is never shown, whose text is read back when the program has
// ended (launch/console_text.h). At either the program's output is
// unit-buffered.
enum class Capture {
    Terminal,
    Pipe,
    File,
};

// "a terminal" (on Windows "a console"), "a pipe", "a file".
const char* CaptureName(Capture capture);

struct Captured {
    int exitStatus = -1;  // 128 + the signal's number when a signal ended it
    std::string output;
    // The program had not ended within the time it was given, and was
    // ended: its output is what it had printed by then.
    bool cutOff = false;
};

// How long a run may take before it is cut off: far longer than any of the
// suite's programs needs, each of which ends its own threads after a
// second where they wait for each other.
inline constexpr unsigned kRunLimitMs = 10000;

// Why Capture::Terminal cannot be had here, and how a user gets it, in a
// sentence; nothing when it can be had.
std::optional<std::string> TerminalMissing();

// Runs the program with no arguments, standard input empty and standard
// error discarded, and ends it where it runs longer than `limitMs`. Throws
// std::runtime_error when it cannot be started.
Captured RunCaptured(const std::string& program, Capture capture, unsigned limitMs = kRunLimitMs);

// The file of the named program in the running program's own directory:
// "galmee" built beside racelab.
std::string ProgramBeside(const std::string& name);

// Whether standard error is a terminal (a console on Windows), for drawing
// a progress bar; standard input, for telling a learner what to paste; and
// both standard input and output, for playing.
bool StandardErrorIsTerminal();
bool StandardInputIsTerminal();
bool StandardOutputIsTerminal();

// The most memory the process has held at once, in bytes, or 0 if unknown.
std::size_t PeakMemory();

// A line that the user types on standard input, as UTF-8 and without its
// line end; at most `most` bytes of it are kept. A Windows console is read
// as UTF-16, so that a name in any script arrives whole; anything else is
// read as it is. Empty at the end of the input.
std::string ReadTypedLine(std::size_t most);

// The folder where racelab keeps what a user told it once, such as the
// learner's name: racelab in $XDG_CONFIG_HOME, or in ~/.config, on POSIX
// systems; in %APPDATA% on Windows. Empty where the environment names no
// such place. It may not exist yet.
std::filesystem::path SettingsFolder();

}  // namespace racelab
