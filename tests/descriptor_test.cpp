// Console output on real descriptors: which of them count as character
// devices, and how writes to a pipe get through a slow reader and signals.

#include "console.h"

#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <system_error>
#include <thread>

#include "os.h"
#include "temp_dir.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "signal_storm.h"
#endif

namespace {

using runtime::ConsoleStream;
using runtime::DescriptorSink;

// A descriptor that closes itself.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { Close(); }
    int Get() const { return fd_; }
    void Reset(int fd)
    {
        Close();
        fd_ = fd;
    }
    void Close()
    {
        if (fd_ >= 0)
            os::Close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

struct Pipe {
    Descriptor read;
    Descriptor write;
};

// A pipe with a small buffer, so that a large write must wait for the reader
// again and again.
void MakePipe(Pipe& pipe)
{
    int ends[2] = {-1, -1};
#ifdef _WIN32
    ASSERT_EQ(_pipe(ends, 4096, _O_BINARY), 0);
#else
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    (void)::fcntl(ends[1], F_SETPIPE_SZ, 4096);
#endif
    pipe.read.Reset(ends[0]);
    pipe.write.Reset(ends[1]);
}

int OpenForWriting(const std::string& name)
{
#ifdef _WIN32
    return _open(name.c_str(), _O_WRONLY | _O_BINARY);
#else
    return ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
#endif
}

// How many bytes wait in a pipe to be read.
std::size_t Waiting(int readEnd)
{
#ifdef _WIN32
    DWORD available = 0;
    PeekNamedPipe(reinterpret_cast<HANDLE>(_get_osfhandle(readEnd)), nullptr, 0, nullptr,
                  &available, nullptr);
    return available;
#else
    int available = 0;
    ::ioctl(readEnd, FIONREAD, &available);
    return static_cast<std::size_t>(available);
#endif
}

#ifdef _WIN32
constexpr const char* kNullDevice = "NUL";
#else
constexpr const char* kNullDevice = "/dev/null";

// Both sides of a new pseudo-terminal, raw: bytes written to the terminal
// side arrive unchanged on the controlling side.
struct PseudoTerminal {
    Descriptor controller;
    Descriptor terminal;
};

void MakePseudoTerminal(PseudoTerminal& pty)
{
    pty.controller.Reset(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (pty.controller.Get() < 0)
        GTEST_SKIP() << "no pseudo-terminals here";
    ASSERT_EQ(::grantpt(pty.controller.Get()), 0);
    ASSERT_EQ(::unlockpt(pty.controller.Get()), 0);
    pty.terminal.Reset(::open(::ptsname(pty.controller.Get()), O_RDWR | O_NOCTTY | O_CLOEXEC));
    ASSERT_GE(pty.terminal.Get(), 0);
    termios mode{};
    ASSERT_EQ(::tcgetattr(pty.terminal.Get(), &mode), 0);
    ::cfmakeraw(&mode);
    ASSERT_EQ(::tcsetattr(pty.terminal.Get(), TCSANOW, &mode), 0);
}

// What arrives on fd within the time limit, up to size bytes.
std::string ReadArrived(int fd, std::size_t size, int timeLimitMs)
{
    std::string arrived;
    while (arrived.size() < size) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, timeLimitMs) <= 0)
            break;
        char chunk[256];
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got <= 0)
            break;
        arrived.append(chunk, static_cast<std::size_t>(got));
    }
    return arrived;
}
#endif

TEST(DescriptorTest, TellsACharacterDeviceFromAFileAndAPipe)
{
    const testing_support::TempDir dir;
    Pipe pipe;
    ASSERT_NO_FATAL_FAILURE(MakePipe(pipe));
    const Descriptor file(OpenForWriting(dir.Write("file", "")));
    const Descriptor nullDevice(OpenForWriting(kNullDevice));
    ASSERT_GE(file.Get(), 0);
    ASSERT_GE(nullDevice.Get(), 0);

    EXPECT_TRUE(DescriptorSink(nullDevice.Get()).IsCharacterDevice()) << kNullDevice;
    EXPECT_FALSE(DescriptorSink(file.Get()).IsCharacterDevice()) << "a regular file";
    EXPECT_FALSE(DescriptorSink(pipe.write.Get()).IsCharacterDevice()) << "a pipe";
#ifndef _WIN32
    PseudoTerminal pty;
    ASSERT_NO_FATAL_FAILURE(MakePseudoTerminal(pty));
    if (IsSkipped())
        return;
    EXPECT_TRUE(DescriptorSink(pty.terminal.Get()).IsCharacterDevice()) << "a terminal";
#endif
}

TEST(DescriptorTest, ConsoleIsUnitBufferedOnATerminal)
{
#ifdef _WIN32
    GTEST_SKIP() << "no terminal here whose output a test could read back";
#else
    PseudoTerminal pty;
    ASSERT_NO_FATAL_FAILURE(MakePseudoTerminal(pty));
    if (IsSkipped())
        return;
    DescriptorSink sink(pty.terminal.Get());
    ConsoleStream stream(sink);
    // Each insertion is on its way when it returns; the terminal passes it
    // on to the other side a moment later.
    stream << "words";
    EXPECT_EQ(ReadArrived(pty.controller.Get(), 5, 10000), "words");
    stream << std::uint64_t{42};
    EXPECT_EQ(ReadArrived(pty.controller.Get(), 2, 10000), "42");
    stream << runtime::endl;
    EXPECT_EQ(ReadArrived(pty.controller.Get(), 2, 10000), "\r\n");
#endif
}

TEST(DescriptorTest, ConsoleIsBufferedOnAPipe)
{
    Pipe pipe;
    ASSERT_NO_FATAL_FAILURE(MakePipe(pipe));
    DescriptorSink sink(pipe.write.Get());
    ConsoleStream stream(sink);
    // What is written to a pipe can be read the moment the write returns, so
    // nothing there now means nothing was written.
    stream << "words" << std::uint64_t{42};
    EXPECT_EQ(Waiting(pipe.read.Get()), 0u);
    stream << runtime::endl;
    ASSERT_EQ(Waiting(pipe.read.Get()), 9u);
    char line[9];
    ASSERT_EQ(os::Read(pipe.read.Get(), line, sizeof line), 9);
    EXPECT_EQ(std::string(line, sizeof line), "words42\r\n");
}

// Makes a small pipe, has `write` write to it on this thread while a reader
// takes little at a time, and gives what the reader got.
std::string ThroughASlowReader(const std::function<std::error_code(int)>& write,
                               std::error_code& error)
{
    Pipe pipe;
    MakePipe(pipe);
    std::string received;
    std::thread reader([&received, fd = pipe.read.Get()] {
        char chunk[700];
        for (;;) {
            const long long got = os::Read(fd, chunk, sizeof chunk);
            if (got <= 0)
                break;
            received.append(chunk, static_cast<std::size_t>(got));
        }
    });
    error = write(pipe.write.Get());
    pipe.write.Close();
    reader.join();
    return received;
}

std::string Payload()
{
    std::string payload(4 << 20, '\0');
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<char>('a' + i % 23);
    return payload;
}

TEST(DescriptorTest, WritesEveryByteThroughAPipeWithASlowReader)
{
    const std::string payload = Payload();
    std::error_code error;
    const std::string received =
        ThroughASlowReader([&payload](int fd) { return DescriptorSink(fd).Write(payload); }, error);
    EXPECT_FALSE(error) << error.message();
    EXPECT_EQ(received.size(), payload.size());
    EXPECT_TRUE(received == payload) << "bytes lost, doubled or out of order";
}

TEST(DescriptorTest, FinishesWritesThatSignalsInterruptOrCutShort)
{
#ifdef _WIN32
    GTEST_SKIP() << "no signal interrupts a write on Windows";
#else
    const std::string payload = Payload();
    std::error_code error;
    int signalled = 0;
    const std::string received = ThroughASlowReader(
        [&](int fd) {
            const int before = testing_support::SignalStorm::Delivered();
            testing_support::SignalStorm storm(::pthread_self());
            const std::error_code result = DescriptorSink(fd).Write(payload);
            signalled = testing_support::SignalStorm::Delivered() - before;
            return result;
        },
        error);
    ASSERT_GT(signalled, 0) << "no signal came while writing; the test proves nothing";
    EXPECT_FALSE(error) << error.message();
    EXPECT_EQ(received.size(), payload.size());
    EXPECT_TRUE(received == payload) << "bytes lost, doubled or out of order";
#endif
}

TEST(DescriptorTest, AFailedWriteGivesTheSystemsError)
{
    Pipe pipe;
    ASSERT_NO_FATAL_FAILURE(MakePipe(pipe));
    pipe.read.Close();
#ifndef _WIN32
    // Without a reader a write raises SIGPIPE, which would end the test.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous {};
    ::sigaction(SIGPIPE, &ignore, &previous);
#endif
    const std::error_code error = DescriptorSink(pipe.write.Get()).Write("lost");
#ifndef _WIN32
    ::sigaction(SIGPIPE, &previous, nullptr);
#endif
    EXPECT_EQ(error, std::errc::broken_pipe) << error.message();
}

}  // namespace
