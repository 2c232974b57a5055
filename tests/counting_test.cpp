#include "counting.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

#include "reference_count.h"
#include "temp_dir.h"
#include "text_file.h"

namespace {

using namespace std::string_literals;
using testing_support::ReferenceCount;
using testing_support::TextCounts;

// Feeds the bytes in pieces of pieceSize, and on past a byte 26, which
// must stop the counting.
TextCounts CountInPieces(std::string_view bytes, std::size_t pieceSize,
                         CountingPath path = FastestPath())
{
    WordCounter words(path);
    LineCounter lines(path);
    for (std::size_t at = 0; at < bytes.size(); at += pieceSize) {
        words.Feed(bytes.substr(at, pieceSize));
        lines.Feed(bytes.substr(at, pieceSize));
    }
    return {words.Count(), lines.Count()};
}

// Block sizes around the widths of the paths: a vector of 16, 32 or 64
// bytes, a stretch of 256 (scan_body.h).
const std::size_t kPieceSizes[] = {1,  2,  3,  15,  16,  17,  31,    32,    33,
                                   63, 64, 65, 255, 256, 257, 16320, 16321, 1 << 20};

// Text without carriage returns and bytes 26, the same before and after the
// text-mode rules.
const struct {
    const char* name;
    std::string text;
    TextCounts counts;
} kCases[] = {
    {"empty", ""s, {0, 0}},
    {"three line feeds", "\n\n\n"s, {0, 3}},
    {"spaces only", "     "s, {0, 1}},
    {"final line feed", "one two\n"s, {2, 1}},
    {"no final line feed", "one two"s, {2, 1}},
    {"last line without line feed", "alpha\nbeta"s, {2, 2}},
    {"empty line in the middle", "alpha\n\nbeta\n"s, {2, 3}},
    {"blank line of spaces and tabs", "a\n \t \nb\n"s, {2, 3}},
    {"runs of whitespace", "  alpha\t\tbeta   gamma  \n"s, {3, 1}},
    {"vertical tab and form feed part words", "a\vb\fc"s, {3, 1}},
    {"NUL is part of a word", "a\0b"s, {1, 1}},
    {"bytes above 127 are not whitespace",
     "a\xa0"
     "b \x85 \xff"s,
     {3, 1}},
    {"one long word", std::string(100000, 'w'), {1, 1}},
    {"many short words",
     [] {
         std::string s;
         for (int i = 0; i < 20000; ++i)
             s += i % 7 == 0 ? "x\n" : "x ";
         return s;
     }(),
     {20000, 2858}},
};

TEST(CountingTest, CountsWordsAndLinesWhereverTheTextIsSplit)
{
    for (const CountingPath path : AvailablePaths()) {
        SCOPED_TRACE(PathName(path));
        for (const auto& c : kCases) {
            SCOPED_TRACE(c.name);
            for (const std::size_t pieceSize : kPieceSizes) {
                SCOPED_TRACE(pieceSize);
                EXPECT_EQ(CountInPieces(c.text, pieceSize, path), c.counts);
            }
        }
    }
}

// What the text-mode rules do, put at every position of a text a few
// stretches long (and so at every position of a vector and of a chunk, in
// every path), for blocks that end inside a vector and on its edges; in text
// with line feeds alone and in CR LF text, which the paths count each in a
// way of its own.
TEST(CountingTest, DropsCarriageReturnsAndEndsAtByte26AtEveryPosition)
{
    const struct {
        const char* name;
        std::string bytes;
    } insertions[] = {
        {"a carriage return, which joins the bytes on either side", "\r"s},
        {"CR LF", "\r\n"s},
        {"a run of carriage returns longer than a vector", std::string(70, '\r')},
        {"carriage returns alone for more than a stretch", std::string(300, '\r')},
        {"byte 26, which ends the input", "\x1a"s},
        {"a carriage return, then byte 26", "\r\x1a"s},
        {"a line feed, then byte 26", "\n\x1a"s},
        {"control bytes from 14 to 25, which are word bytes", "\x0e\x19"s},
    };
    std::string lineFeeds;
    std::string crLfs;
    while (lineFeeds.size() < 600) {
        lineFeeds += "alpha be\tta\ngamma  \v\fde\xa0lta \xff\0x\n\nepsilon\n"s;
        crLfs += "alpha be\tta\r\ngamma  \v\fde\xa0lta \xff\0x\r\n\r\nepsilon\r\n"s;
    }
    for (const CountingPath path : AvailablePaths()) {
        SCOPED_TRACE(PathName(path));
        for (const std::string* base : {&lineFeeds, &crLfs}) {
            SCOPED_TRACE(base == &crLfs ? "CR LF text" : "text with line feeds");
            const std::string& text = *base;
            for (const auto& insertion : insertions) {
                SCOPED_TRACE(insertion.name);
                for (std::size_t at = 0; at <= text.size(); ++at) {
                    const std::string bytes =
                        text.substr(0, at) + insertion.bytes + text.substr(at);
                    const TextCounts expected = ReferenceCount(bytes);
                    for (const std::size_t pieceSize : {7, 64, 100, 4096}) {
                        ASSERT_EQ(CountInPieces(bytes, pieceSize, path), expected)
                            << "at " << at << ", pieces of " << pieceSize;
                    }
                }
            }
        }
    }
}

TEST(CountingTest, AgreesWithAPlainCountOnRandomText)
{
    std::mt19937 random(20261211);
    const std::string alphabet = "ab \t\n\v\f\r\x80\xff"s;
    for (const CountingPath path : AvailablePaths()) {
        SCOPED_TRACE(PathName(path));
        for (int round = 0; round < 20; ++round) {
            std::string text(std::uniform_int_distribution<std::size_t>(0, 70000)(random), 'x');
            for (char& byte : text)
                byte = alphabet[random() % alphabet.size()];
            const std::size_t pieceSize =
                std::uniform_int_distribution<std::size_t>(1, 20000)(random);
            EXPECT_EQ(CountInPieces(text, pieceSize, path), ReferenceCount(text))
                << "round " << round;
        }
    }
}

TEST(CountingTest, CountsWholeFilesReadAsText)
{
    const testing_support::TempDir dir;
    const auto path = dir.Write("input", "alpha beta\r\ngamma\rdelta\r\n\x1a omega\n");
    for (const CountingPath countingPath : AvailablePaths()) {
        SCOPED_TRACE(PathName(countingPath));
        runtime::TextFile forWords(path.c_str(), 4);
        runtime::TextFile forLines(path.c_str(), 4);
        EXPECT_EQ(CountWords(forWords, countingPath), 3u);
        EXPECT_EQ(CountLines(forLines, countingPath), 2u);
    }
}

// Which path a processor gets; the plain one is always there, and the tests
// above run every path this processor has.
TEST(CountingPathTest, TakesTheFastestPathTheProcessorRuns)
{
#ifdef COUNTING_X86_PATHS
    constexpr CountingPath kSse2 = CountingPath::Sse2;
    constexpr CountingPath kAvx2 = CountingPath::Avx2;
    constexpr CountingPath kAvx512 = CountingPath::Avx512;
#else
    constexpr CountingPath kSse2 = CountingPath::Plain;
    constexpr CountingPath kAvx2 = CountingPath::Plain;
    constexpr CountingPath kAvx512 = CountingPath::Plain;
#endif
    const struct {
        const char* name;
        X86Features features;
        CountingPath path;
    } cases[] = {
        {"no vector instructions", {false, false, false}, CountingPath::Plain},
        {"SSE2", {true, false, false}, kSse2},
        {"AVX2", {true, true, false}, kAvx2},
        {"AVX-512", {true, true, true}, kAvx512},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FastestPath(c.features), c.path);
    }
    const std::vector<CountingPath> available = AvailablePaths();
    ASSERT_FALSE(available.empty());
    EXPECT_EQ(available.front(), CountingPath::Plain);
    EXPECT_EQ(available.back(), FastestPath());
}

// Counts past 2^32 must not wrap. Four gigabytes of line feeds take a tenth
// of a second in a plain build and a minute under a sanitizer, where this
// arithmetic has nothing to show.
TEST(CountingTest, CountsBeyondThirtyTwoBits)
{
#ifdef SANITIZED_BUILD
    GTEST_SKIP() << "too slow under a sanitizer";
#endif
    const std::string lineFeeds(1 << 24, '\n');
    LineCounter lines;
    for (int i = 0; i < 257; ++i)
        lines.Feed(lineFeeds);
    EXPECT_EQ(lines.Count(), 257ull << 24);
}

}  // namespace
