#pragma once

// Runs a program and captures its standard output, the way a user would see
// it: at a terminal, through a pipe, or into a file. What differs per system
// is in launch_posix.cpp and launch_win32.cpp.

#include <cstddef>
#include <string>

namespace racelab {

enum class Capture {
    Terminal,  // a pseudo-terminal: the program's output is unit-buffered
    Pipe,
    File,
};

// "a terminal", "a pipe", "a file".
inline const char* CaptureName(Capture capture)
{
    return capture == Capture::Terminal ? "a terminal"
        : capture == Capture::Pipe      ? "a pipe"
                                        : "a file";
}

struct Captured {
    int exitStatus = -1;  // 128 + the signal's number when a signal ended it
    std::string output;
};

// Whether Capture::Terminal can be had on this system.
bool TerminalAvailable();

// Runs the program with no arguments, standard input empty and standard
// error discarded. Throws std::runtime_error when it cannot be started.
Captured RunCaptured(const std::string& program, Capture capture);

// The file of the named program in the running program's own directory:
// "galmee" built beside racelab.
std::string ProgramBeside(const std::string& name);

// Whether standard error is a terminal, for drawing a progress bar; and
// standard input, for telling a learner what to paste.
bool StandardErrorIsTerminal();
bool StandardInputIsTerminal();
bool StandardOutputIsTerminal();

// The most memory the process has held at once, in bytes, or 0 if unknown.
std::size_t PeakMemory();

}  // namespace racelab
