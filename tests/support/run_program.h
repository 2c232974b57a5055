#pragma once

// Runs a built program the way a user would and captures what it did.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

enum class StandardOutput {
    File,     // a regular file: the program's output is fully buffered
    Pipe,     // a pipe, read while the program runs
    DevFull,  // a device on which every write fails for lack of space
    // A pipe whose reader has gone: every write fails. On POSIX systems the
    // program starts with SIGPIPE ignored, so that a write gives EPIPE
    // rather than ending the program.
    ClosedPipe,
};

struct Launch {
    std::filesystem::path program;
    std::vector<std::string> arguments{};
    std::filesystem::path workingDirectory = ".";
    std::vector<std::string> extraEnvironment{};  // "NAME=value"
    StandardOutput output = StandardOutput::File;
    // A file to read as standard input; when empty, the test's own on POSIX
    // systems and the null device on Windows.
    std::filesystem::path standardInput{};
    // On Windows, whether the program has a console, one of its own that
    // shows no window, as a console window would give it; else it has none,
    // wherever the tests run. POSIX systems have no such thing to give.
    bool console = false;
    // How long the program may run before it is ended, so that a program
    // that hangs fails its test instead of holding it up; zero: no limit.
    // Only the program itself is ended: a program it started that still
    // holds the output pipe holds up the reading until it ends.
    std::chrono::milliseconds patience{0};
};

struct ProgramResult {
    int exitStatus = -1;  // 128 + signal number when ended by a signal
    std::string standardOutput;
    std::string standardError;
    // Whether the program ran past the launch's patience and was ended;
    // exitStatus then says how it was ended, not how it would have ended.
    bool ranOutOfPatience = false;
};

ProgramResult RunProgram(const Launch& launch);

// A path as a program under test takes it on its command line: as it is,
// or on Windows, a cross build's Unix path on the drive that shows the Unix
// root.
std::string NativePath(const std::filesystem::path& path);

// Whether StandardOutput::DevFull can be had on this system.
bool FullDeviceAvailable();

}  // namespace testing_support
