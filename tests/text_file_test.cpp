#include "text_file.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <thread>

#include "counting.h"
#include "temp_dir.h"

#ifdef __linux__
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "signal_storm.h"
#endif

namespace {

using runtime::TextFile;
using namespace std::string_literals;

std::string ReadAll(TextFile& file)
{
    std::string text;
    for (auto block = file.ReadBlock(); !block.empty(); block = file.ReadBlock())
        text += block;
    return text;
}

const struct {
    const char* name;
    std::string raw;
    std::string text;
    bool ended;  // a byte 26 was met
} kTextModeCases[] = {
    {"plain bytes pass unchanged", "a b\tc\n\v\f"s, "a b\tc\n\v\f"s, false},
    {"CR LF pairs lose the CR", "one\r\ntwo\r\n"s, "one\ntwo\n"s, false},
    {"a lone CR vanishes", "al\rpha\r"s, "alpha"s, false},
    {"nothing but CRs", "\r\r\r"s, ""s, false},
    {"byte 26 ends the text", "one\x1atwo \r\n"s, "one"s, true},
    {"a CR before byte 26", "a\r\x1a\r"s, "a"s, true},
    {"NUL and bytes above 127 pass", "\0\x80\xa0\xff"s, "\0\x80\xa0\xff"s, false},
};

TEST(TextModeTest, DropsCarriageReturnsAndEndsAtByte26)
{
    for (const auto& c : kTextModeCases) {
        SCOPED_TRACE(c.name);
        std::string block = c.raw;
        bool ended = false;
        block.resize(runtime::ApplyTextMode(block.data(), block.size(), ended));
        EXPECT_EQ(block, c.text);
        EXPECT_EQ(ended, c.ended);
    }
}

TEST(TextFileTest, DeliversTheSameTextWhateverTheBlockSize)
{
    const testing_support::TempDir dir;
    for (const auto& c : kTextModeCases) {
        SCOPED_TRACE(c.name);
        // Text after byte 26 must stay unread even when later blocks hold it.
        const auto path = dir.Write("input", c.raw + "\r\nafter");
        for (const std::size_t blockSize : {1, 2, 3, 7, 4096}) {
            SCOPED_TRACE(blockSize);
            TextFile file(path.c_str(), blockSize);
            ASSERT_TRUE(file.IsOpen());
            EXPECT_EQ(ReadAll(file), c.ended ? c.text : c.text + "\nafter");
            EXPECT_TRUE(file.ReadBlock().empty()) << "the end stays the end";
        }
    }
}

TEST(TextFileTest, GivesTheBytesAsTheyAreInRawBlocks)
{
    const testing_support::TempDir dir;
    const std::string raw = "one\r\ntwo\r\x1a three\n"s;
    const auto path = dir.Write("input", raw);
    for (const std::size_t blockSize : {1, 3, 4096}) {
        SCOPED_TRACE(blockSize);
        TextFile file(path.c_str(), blockSize);
        std::string read;
        for (auto block = file.ReadRawBlock(); !block.empty(); block = file.ReadRawBlock()) {
            EXPECT_LE(block.size(), blockSize);
            read += block;
        }
        EXPECT_EQ(read, raw);
        EXPECT_TRUE(file.ReadRawBlock().empty()) << "the end stays the end";
    }
}

TEST(TextFileTest, ANameThatCannotBeOpenedReadsAsEmpty)
{
    const testing_support::TempDir dir;
    const std::string missing = (dir.Path() / "missing.txt").string();
    const std::string directory = dir.Path().string();
    for (const std::string& name : {missing, directory}) {
        SCOPED_TRACE(name);
        TextFile file(name.c_str());
        EXPECT_FALSE(file.IsOpen());
        EXPECT_TRUE(file.ReadBlock().empty());
        EXPECT_TRUE(file.ReadRawBlock().empty());
    }
    EXPECT_FALSE(std::filesystem::exists(missing)) << "opening never creates a file";
}

TEST(TextFileTest, SharesTheFileWithOtherReadersAndWriters)
{
    const testing_support::TempDir dir;
    const auto path = dir.Write("shared", "alpha\r\nbeta\r\n");
    TextFile first(path.c_str(), 3);
    TextFile second(path.c_str(), 5);
    ASSERT_TRUE(first.IsOpen());
    ASSERT_TRUE(second.IsOpen());
    std::ofstream writer(path, std::ios::binary | std::ios::app);
    EXPECT_TRUE(writer.is_open()) << "the readers must not lock writers out";
    EXPECT_EQ(ReadAll(first), "alpha\nbeta\n");
    EXPECT_EQ(ReadAll(second), "alpha\nbeta\n");
}

TEST(TextFileTest, TheEndStaysTheEndWhenTheFileGrows)
{
    const struct {
        const char* name;
        std::string raw;
        std::string text;
    } cases[] = {
        {"the end of the file", "alpha\r\nbeta", "alpha\nbeta"},
        {"byte 26", "alpha\x1a", "alpha"},
    };
    const testing_support::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir.Write("growing", c.raw);
        TextFile file(path.c_str(), 4);
        ASSERT_EQ(ReadAll(file), c.text);

        std::ofstream(path, std::ios::binary | std::ios::app) << "gamma delta\n";
        EXPECT_TRUE(file.ReadBlock().empty());
        EXPECT_TRUE(file.ReadBlock().empty());
        EXPECT_GT(std::filesystem::file_size(path), c.raw.size()) << "the file did not grow";
    }
}

#ifdef __linux__
// The file name of the controlling side of a new pseudo-terminal. What the
// terminal side writes arrives there; once the terminal side is closed, the
// next read that finds nothing more fails with EIO.
constexpr const char* kNewPseudoTerminal = "/dev/ptmx";

// Opens the terminal side of the pseudo-terminal whose controlling side a
// TextFile opened on kNewPseudoTerminal holds at fd, and writes the bytes
// there; gives the terminal side's descriptor in `terminal`.
void OpenTerminalAndWrite(int fd, const std::string& bytes, int& terminal)
{
    int unlock = 0;
    ASSERT_EQ(::ioctl(fd, TIOCSPTLCK, &unlock), 0) << "fd " << fd << " is no pseudo-terminal";
    terminal = ::ioctl(fd, TIOCGPTPEER, O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(terminal, 0);
    termios mode{};
    ::tcgetattr(terminal, &mode);
    ::cfmakeraw(&mode);  // the bytes pass unchanged
    ::tcsetattr(terminal, TCSANOW, &mode);
    ASSERT_EQ(::write(terminal, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// The same, and closes the terminal side again.
void WriteThenHangUp(int fd, const std::string& bytes)
{
    int terminal = -1;
    OpenTerminalAndWrite(fd, bytes, terminal);
    if (terminal >= 0)
        ::close(terminal);
}

// The descriptor the next open will give: the lowest one free.
int NextDescriptor()
{
    const int probe = ::fcntl(0, F_DUPFD_CLOEXEC, 0);
    ::close(probe);
    return probe;
}
#endif

TEST(TextFileTest, AReadErrorEndsTheInputAfterTheTextBeforeIt)
{
#ifndef __linux__
    GTEST_SKIP() << "no file here can be made to fail a read after some text";
#else
    if (::access(kNewPseudoTerminal, R_OK) != 0)
        GTEST_SKIP() << "no pseudo-terminals here";
    const std::string raw = "alpha beta\r\ngamma\r\ndel";
    for (const std::size_t blockSize : {1, 5, 4096}) {
        SCOPED_TRACE(blockSize);
        const int fd = NextDescriptor();
        TextFile file(kNewPseudoTerminal, blockSize);
        ASSERT_TRUE(file.IsOpen());
        ASSERT_NO_FATAL_FAILURE(WriteThenHangUp(fd, raw));
        EXPECT_EQ(ReadAll(file), "alpha beta\ngamma\ndel");

        // The terminal side comes back with more text, which a read would
        // now get; the input has ended all the same.
        int terminal = -1;
        ASSERT_NO_FATAL_FAILURE(OpenTerminalAndWrite(fd, "more", terminal));
        EXPECT_TRUE(file.ReadBlock().empty()) << "the end stays the end";
        ::close(terminal);
    }

    // The counts cover what was read before the error.
    int fd = NextDescriptor();
    TextFile forWords(kNewPseudoTerminal, 4);
    ASSERT_NO_FATAL_FAILURE(WriteThenHangUp(fd, raw));
    fd = NextDescriptor();
    TextFile forLines(kNewPseudoTerminal, 4);
    ASSERT_NO_FATAL_FAILURE(WriteThenHangUp(fd, raw));
    EXPECT_EQ(CountWords(forWords), 4u);
    EXPECT_EQ(CountLines(forLines), 3u);
#endif
}

TEST(TextFileTest, ReadsOnWhenSignalsInterruptAWaitingRead)
{
#ifndef __linux__
    GTEST_SKIP() << "no signal interrupts a read on Windows";
#else
    const testing_support::TempDir dir;
    const auto path = (dir.Path() / "fifo").string();
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    std::string expected;
    for (int i = 0; i < 300; ++i)
        expected += "word" + std::to_string(i) + (i % 5 == 4 ? "\n" : " ");

    // The writer hands the text over a piece at a time, so that the reader
    // waits in read() again and again while the signals come.
    std::thread writer([&path, &expected] {
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        // A reader that gave up early makes write() fail, not the test end.
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        for (std::size_t at = 0; fd >= 0 && at < expected.size(); at += 7) {
            const std::string piece = expected.substr(at, 7);
            if (::write(fd, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size()))
                break;
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        if (fd >= 0)
            ::close(fd);
    });
    // Opening waits for the writer, and is done before the signals start.
    TextFile file(path.c_str(), 64);
    std::string text;
    int signalled = 0;
    {
        const int before = testing_support::SignalStorm::Delivered();
        testing_support::SignalStorm storm(::pthread_self());
        text = ReadAll(file);
        signalled = testing_support::SignalStorm::Delivered() - before;
    }
    writer.join();
    ASSERT_TRUE(file.IsOpen());
    ASSERT_GT(signalled, 0) << "no signal came while reading; the test proves nothing";
    EXPECT_EQ(text, expected);
#endif
}

// Sizes that need more than 32 bits, which a 32-bit system's plain file
// calls refuse. The file is a hole: no disk space, and it reads as zeros.
TEST(TextFileTest, OpensFilesOfMoreThanFourGibibytes)
{
    const testing_support::TempDir dir;
    const auto path = dir.Write("large", "");
    std::filesystem::resize_file(path, (std::uintmax_t{1} << 32) + 1);
    TextFile file(path.c_str(), 4);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.ReadBlock(), "\0\0\0\0"s);
}

}  // namespace
