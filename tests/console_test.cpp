/*
 * Drives ConsoleBuffer and ConsoleStream into a RecordingSink, which keeps each write it receives
 * and, when built with a failure point, fails from that write on. Each buffer case runs a script
 * of insertions and line ends and compares the exact writes: when a line goes out, how line feeds
 * become CR LF, and where a full area is cut. After a failed write, nothing more may be written.
 * The stream cases cover writing on destruction, number formatting, unit buffering on a character
 * device, and insertions from two threads staying whole.
 */
#include "console.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "recording_sink.h"

namespace {

using runtime::ConsoleBuffer;
using runtime::ConsoleStream;
using testing_support::RecordingSink;

// A null step cannot be mistaken for any text pointer, so the script loops can tell it apart and
// call EndLine instead of Insert.
constexpr const char* kEndLine = nullptr;  // stands for endl in a script

TEST(ConsoleBufferTest, WritesAtTheRightMoments)
{
    // The expected writes imply a 512-byte area: 510 x's plus "yz" fill it exactly and go out as
    // one write when "!" arrives. With "y\n", the CR of the expanded line feed is the 512th byte,
    // so the LF starts the next write.
    const std::string fill510(510, 'x');
    const struct {
        const char* name;
        bool unitBuffered;
        std::vector<const char*> script;
        std::vector<std::string> writes;
    } cases[] = {
        {"a line goes out whole at endl", false, {"7", "\tWorte", kEndLine}, {"7\tWorte\r\n"}},
        {"nothing goes out before endl", false, {"abc", "def"}, {}},
        {"a line feed in text becomes CR LF", false, {"a\nb", kEndLine}, {"a\r\nb\r\n"}},
        {"unit-buffered: each insertion at once",
         true,
         {"ab", "cd", kEndLine},
         {"ab", "cd", "\r\n"}},
        {"a full area goes out before it overflows",
         false,
         {fill510.c_str(), "yz", "!", kEndLine},
         {fill510 + "yz", "!\r\n"}},
        {"the CR of a line end can fill the area",
         false,
         {fill510.c_str(), "y\n", kEndLine},
         {fill510 + "y\r", "\n\r\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink sink;
        ConsoleBuffer buffer(sink, c.unitBuffered);
        for (const char* step : c.script) {
            if (step == kEndLine)
                buffer.EndLine();
            else
                buffer.Insert(step);
        }
        EXPECT_EQ(sink.writes, c.writes);
    }
}

// After the first failed write nothing more is written: not the rest of an
// insertion that spans several areas, not later insertions, not a flush.
TEST(ConsoleBufferTest, AFailedWriteDropsEverythingAfterIt)
{
    const std::string area(ConsoleBuffer::kAreaSize, 'x');
    // Two full areas and 100 bytes more, so one insertion spans three areas and a failure can land
    // between its pieces.
    const std::string longText = area + area + std::string(100, 'x');
    const struct {
        const char* name;
        bool unitBuffered;
        // Counted from zero: with 0 the very first write fails and nothing is recorded; with 1 the
        // first area is recorded and the second fails.
        std::size_t failFrom;  // the first write that fails
        std::vector<const char*> script;
        std::vector<std::string> writes;
    } cases[] = {
        {"at endl", false, 1, {"first", kEndLine, "second", kEndLine}, {"first\r\n"}},
        {"the first area of a long insertion", false, 0, {longText.c_str()}, {}},
        {"the second area of a long insertion", false, 1, {longText.c_str()}, {area}},
        {"unit-buffered, inside a long insertion", true, 1, {longText.c_str()}, {area}},
        {"unit-buffered, a short insertion", true, 1, {"one", "two", kEndLine}, {"one"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink sink(false, c.failFrom);
        ConsoleBuffer buffer(sink, c.unitBuffered);
        for (const char* step : c.script) {
            if (step == kEndLine)
                buffer.EndLine();
            else
                buffer.Insert(step);
        }
        EXPECT_TRUE(buffer.Bad());
        EXPECT_EQ(buffer.Error(), std::errc::no_space_on_device);

        // Insertions, a line end and a flush after the failure must try no write at all, so
        // failedWrites stays at the single failure.
        buffer.Insert(longText.c_str());
        buffer.Insert("later");
        buffer.EndLine();
        buffer.Flush();
        EXPECT_EQ(sink.failedWrites, 1) << "no write is tried in the bad state";
        EXPECT_EQ(sink.writes, c.writes);
    }
}

TEST(ConsoleStreamTest, ABadStreamWritesNothingMoreNotEvenWhenDestroyed)
{
    RecordingSink sink(false, 0);
    {
        ConsoleStream stream(sink);
        stream << "lost" << runtime::endl;
        EXPECT_TRUE(stream.Bad());
        EXPECT_EQ(stream.Error(), std::errc::no_space_on_device);
        // This text stays in the area; in the bad state the destructor must not write it, unlike
        // the next test.
        stream << "left in the area";
    }
    EXPECT_EQ(sink.failedWrites, 1);
    EXPECT_TRUE(sink.writes.empty());
}

TEST(ConsoleStreamTest, WritesWhatIsLeftInTheAreaWhenDestroyed)
{
    RecordingSink sink;
    {
        ConsoleStream stream(sink);
        stream << "no line end";
        EXPECT_TRUE(sink.writes.empty());
    }
    EXPECT_EQ(sink.writes, std::vector<std::string>{"no line end"});
}

TEST(ConsoleStreamTest, FormatsNumbersAndTextAndAsksTheSinkForItsMode)
{
    RecordingSink sink(true);
    {
        ConsoleStream stream(sink);
        // Boundary values of each width. The lowest int64 is written as minus the highest, minus
        // 1, because 9223372036854775808 does not fit a signed literal.
        stream << std::uint64_t{0} << " " << std::uint32_t{4294967295} << " "
               << std::uint64_t{18446744073709551615u} << " " << std::int32_t{-60} << " "
               << std::int64_t{-9223372036854775807 - 1} << runtime::endl;
    }
    EXPECT_EQ(sink.All(), "0 4294967295 18446744073709551615 -60 -9223372036854775808\r\n");
    // Nine insertions plus the line end make ten writes; each goes out by itself because the sink
    // reports a character device.
    EXPECT_EQ(sink.writes.size(), 10u) << "unit-buffered on a character device";
}

TEST(ConsoleStreamTest, KeepsEachInsertionWholeWhenTwoThreadsWrite)
{
    // Both pieces are 52 bytes with brackets of their own, so any insertion split by the other
    // thread shows up as a 52-byte chunk that matches neither.
    const std::string a = "(" + std::string(50, 'a') + ")";
    const std::string b = "<" + std::string(50, 'b') + ">";
    constexpr int kInsertions = 2000;

    RecordingSink sink;
    {
        ConsoleStream stream(sink);
        const auto writer = [&stream](const std::string& text) {
            for (int i = 0; i < kInsertions; ++i)
                stream << text.c_str();
        };
        std::thread first(writer, a);
        std::thread second(writer, b);
        first.join();
        second.join();
    }

    const std::string all = sink.All();
    // The total length proves nothing was lost. Equal lengths let the output be cut at every 52nd
    // byte to check each piece.
    ASSERT_EQ(all.size(), 2 * std::size_t{kInsertions} * a.size());
    for (std::size_t at = 0; at < all.size(); at += a.size()) {
        const std::string piece = all.substr(at, a.size());
        ASSERT_TRUE(piece == a || piece == b) << "split insertion at byte " << at << ": " << piece;
    }
}

}  // namespace
