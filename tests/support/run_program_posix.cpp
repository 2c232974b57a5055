#include "run_program.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "temp_dir.h"

extern char** environ;

namespace testing_support {

namespace {

int OpenOrThrow(const std::filesystem::path& path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot open " + path.string());
    return fd;
}

// Everything the child writes into the pipe, until its last writer closes it.
std::string ReadToEnd(int fd)
{
    std::string text;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got > 0)
            text.append(chunk, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    return text;
}

// Waits for the child to end and gives its wait status. With a patience,
// the child is asked every few milliseconds whether it has ended, and is
// killed once the patience has run out; ranOutOfPatience says so.
int WaitForChild(pid_t pid, std::chrono::milliseconds patience, bool& ranOutOfPatience)
{
    int status = 0;
    if (patience.count() > 0) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        for (;;) {
            const pid_t ended = ::waitpid(pid, &status, WNOHANG);
            if (ended == pid || (ended < 0 && errno != EINTR))
                return status;
            if (std::chrono::steady_clock::now() >= deadline)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ::kill(pid, SIGKILL);
        ranOutOfPatience = true;
    }
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

}  // namespace

ProgramResult RunProgram(const Launch& launch)
{
    TempDir capture;
    const auto outPath = capture.Path() / "stdout";
    const auto errPath = capture.Path() / "stderr";

    // Everything the child needs is made before fork(): after it, the child
    // of a threaded process may only make async-signal-safe calls.
    std::vector<std::string> argStrings{launch.program.string()};
    argStrings.insert(argStrings.end(), launch.arguments.begin(), launch.arguments.end());
    std::vector<char*> argv;
    argv.reserve(argStrings.size() + 1);
    for (auto& arg : argStrings)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    std::vector<std::string> envStrings;
    for (char** entry = environ; *entry != nullptr; ++entry)
        envStrings.emplace_back(*entry);
    envStrings.insert(envStrings.end(), launch.extraEnvironment.begin(),
                      launch.extraEnvironment.end());
    std::vector<char*> envp;
    envp.reserve(envStrings.size() + 1);
    for (auto& entry : envStrings)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    const int errFd = OpenOrThrow(errPath, O_WRONLY | O_CREAT | O_TRUNC);
    int outFd = -1;
    int pipeEnds[2] = {-1, -1};
    switch (launch.output) {
    case StandardOutput::File:
        outFd = OpenOrThrow(outPath, O_WRONLY | O_CREAT | O_TRUNC);
        break;
    case StandardOutput::DevFull:
        outFd = OpenOrThrow("/dev/full", O_WRONLY);
        break;
    case StandardOutput::Pipe:
    case StandardOutput::ClosedPipe:
        if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
            throw std::runtime_error("cannot make a pipe");
        outFd = pipeEnds[1];
        if (launch.output == StandardOutput::ClosedPipe) {
            ::close(pipeEnds[0]);
            pipeEnds[0] = -1;
        }
        break;
    }
    const std::string workDir = launch.workingDirectory.string();
    const int inFd =
        launch.standardInput.empty() ? -1 : OpenOrThrow(launch.standardInput, O_RDONLY);

    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("cannot fork");
    if (pid == 0) {
        // An ignored signal stays ignored across execve().
        if (launch.output == StandardOutput::ClosedPipe)
            ::signal(SIGPIPE, SIG_IGN);
        if (::chdir(workDir.c_str()) != 0 || ::dup2(outFd, 1) < 0 || ::dup2(errFd, 2) < 0 ||
            (inFd >= 0 && ::dup2(inFd, 0) < 0))
            ::_exit(125);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(126);
    }

    ::close(outFd);
    ::close(errFd);
    if (inFd >= 0)
        ::close(inFd);
    ProgramResult result;
    // The pipe is read beside the wait, so that a child that hangs with the
    // pipe open is still ended when the patience runs out.
    std::thread reader;
    if (launch.output == StandardOutput::Pipe)
        reader =
            std::thread([&result, fd = pipeEnds[0]] { result.standardOutput = ReadToEnd(fd); });
    const int status = WaitForChild(pid, launch.patience, result.ranOutOfPatience);
    if (reader.joinable()) {
        reader.join();
        ::close(pipeEnds[0]);
    }
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (launch.output == StandardOutput::File)
        result.standardOutput = ReadWholeFile(outPath);
    result.standardError = ReadWholeFile(errPath);
    return result;
}

std::string NativePath(const std::filesystem::path& path)
{
    return path.string();
}

bool FullDeviceAvailable()
{
    return ::access("/dev/full", W_OK) == 0;
}

}  // namespace testing_support
