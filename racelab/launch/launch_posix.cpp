#include "launch/launch.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace racelab {

namespace {

// A descriptor that closes itself.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { Close(); }
    int Get() const { return fd_; }
    int* Out() { return &fd_; }
    void Close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

using Clock = std::chrono::steady_clock;

// The milliseconds left until the deadline, 0 once it has passed.
int Left(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Reads until the end, or until the deadline when one is given; whether
// the end came.
bool ReadAll(int fd, std::string& into, std::optional<Clock::time_point> deadline = std::nullopt)
{
    char chunk[4096];
    for (;;) {
        if (deadline) {
            pollfd ready{fd, POLLIN, 0};
            const int polled = ::poll(&ready, 1, Left(*deadline));
            if (polled == 0)
                return false;
            if (polled < 0 && errno != EINTR)
                return true;
            if (polled < 0)
                continue;
        }
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got > 0)
            into.append(chunk, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR)
            return true;  // the end, or EIO once a terminal's last writer is gone
    }
}

// Waits for the program to end, until the deadline; whether it ended.
bool WaitUntil(pid_t pid, int& status, Clock::time_point deadline)
{
    for (;;) {
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid || (ended < 0 && errno != EINTR))
            return true;
        if (Left(deadline) == 0)
            return false;
        ::usleep(2000);
    }
}

// What the program's standard output will be (`writer`), and where racelab
// reads it (`reader`; none for a file, which racelab reads from `writer`
// when the program is done); each close-on-exec.
void OpenOutput(Capture capture, Descriptor& reader, Descriptor& writer)
{
    switch (capture) {
    case Capture::Terminal: {
        // Raw mode: the terminal passes the program's CR LF through as it
        // is, as a console does, instead of adding a CR of its own.
        termios raw{};
        ::cfmakeraw(&raw);
        if (::openpty(reader.Out(), writer.Out(), nullptr, &raw, nullptr) != 0)
            throw std::runtime_error("cannot open a pseudo-terminal");
        ::fcntl(reader.Get(), F_SETFD, FD_CLOEXEC);
        ::fcntl(writer.Get(), F_SETFD, FD_CLOEXEC);
        break;
    }
    case Capture::Pipe: {
        int ends[2] = {-1, -1};
        if (::pipe2(ends, O_CLOEXEC) != 0)
            throw std::runtime_error("cannot make a pipe");
        *reader.Out() = ends[0];
        *writer.Out() = ends[1];
        break;
    }
    case Capture::File: {
        char path[] = "/tmp/racelab-run-XXXXXX";
        *writer.Out() = ::mkostemp(path, O_CLOEXEC);
        if (writer.Get() < 0)
            throw std::runtime_error("cannot make a temporary file");
        ::unlink(path);
        break;
    }
    }
}

}  // namespace

const char* CaptureName(Capture capture)
{
    return capture == Capture::Terminal ? "a terminal"
        : capture == Capture::Pipe      ? "a pipe"
                                        : "a file";
}

std::optional<std::string> TerminalMissing()
{
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return "No pseudo-terminal could be opened here.";
    ::close(master);
    ::close(slave);
    return std::nullopt;
}

Captured RunCaptured(const std::string& program, Capture capture, unsigned limitMs)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    std::string programCopy = program;
    char* const argv[] = {programCopy.data(), nullptr};
    Descriptor reader;   // where this process reads the output
    Descriptor writer;   // what becomes the program's standard output
    Descriptor nothing;  // standard input and standard error
    pid_t pid = -1;
    {
        // Descriptors made while another thread forks would leak into its
        // child and keep a pipe or terminal open after our program ends:
        // making them close-on-exec and forking happen one thread at a time.
        static std::mutex forking;
        std::lock_guard lock(forking);
        OpenOutput(capture, reader, writer);
        *nothing.Out() = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        pid = ::fork();
        if (pid == 0) {
            if (::dup2(nothing.Get(), 0) < 0 || ::dup2(writer.Get(), 1) < 0 ||
                ::dup2(nothing.Get(), 2) < 0)
                ::_exit(125);
            ::execv(argv[0], argv);
            ::_exit(127);
        }
    }
    if (pid < 0)
        throw std::runtime_error("cannot start " + program);

    Captured captured;
    int status = 0;
    if (capture != Capture::File) {
        writer.Close();  // so that the read ends when the program's copy goes
        captured.cutOff = !ReadAll(reader.Get(), captured.output, deadline);
    } else {
        captured.cutOff = !WaitUntil(pid, status, deadline);
    }
    if (captured.cutOff) {
        ::kill(pid, SIGKILL);
        if (capture != Capture::File)
            ReadAll(reader.Get(), captured.output);
    }
    if (capture != Capture::File || captured.cutOff)
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    captured.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (capture == Capture::File && ::lseek(writer.Get(), 0, SEEK_SET) == 0)
        ReadAll(writer.Get(), captured.output);
    if (captured.exitStatus == 127 && captured.output.empty())
        throw std::runtime_error("cannot start " + program);
    return captured;
}

std::string ProgramBeside(const std::string& name)
{
    std::vector<char> path(4096);
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0)
        return name;
    std::string text(path.data(), static_cast<std::size_t>(length));
    return text.substr(0, text.find_last_of('/') + 1) + name;
}

bool StandardErrorIsTerminal()
{
    return ::isatty(2) != 0;
}

bool StandardInputIsTerminal()
{
    return ::isatty(0) != 0;
}

bool StandardOutputIsTerminal()
{
    return ::isatty(1) != 0;
}

std::size_t PeakMemory()
{
    rusage usage{};
    if (::getrusage(RUSAGE_SELF, &usage) != 0)
        return 0;
    return static_cast<std::size_t>(usage.ru_maxrss) * 1024;
}

std::string ReadTypedLine(std::size_t most)
{
    std::string line;
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar())
        if (line.size() < most)
            line += static_cast<char>(c);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

std::filesystem::path SettingsFolder()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/')
        return std::filesystem::path(config) / "racelab";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::filesystem::path(home) / ".config" / "racelab";
    return {};
}

}  // namespace racelab
