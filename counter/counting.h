#pragma once

// Counting the words and lines of a file, fed as its bytes arrive in blocks.
// A counter applies the text-mode rules (text_file.h) in the same pass as it
// counts: every carriage return is passed over as if it were not there, and
// the first byte 26 ends the input. It carries what it needs across block
// boundaries, so any split of the same bytes gives the same counts. Counts
// are 64-bit and do not wrap on large inputs.

#include <cstdint>
#include <string_view>
#include <vector>

namespace runtime {
class TextFile;
}

// Whitespace for words is exactly tab, line feed, vertical tab, form feed,
// carriage return and space, whatever the locale (a carriage return is
// dropped before it could part two words).
constexpr bool IsWordSpace(unsigned char byte)
{
    return byte == ' ' || (byte >= '\t' && byte <= '\r');
}

// How a counter goes through the bytes: one at a time in plain C++, or with
// the vector instructions of an x86 processor that has them. All give the
// same counts.
enum class CountingPath { Plain, Sse2, Avx2, Avx512 };

const char* PathName(CountingPath path);

// What an x86 processor offers the vector paths.
struct X86Features {
    bool sse2 = false;
    bool avx2 = false;    // with POPCNT and BMI1
    bool avx512 = false;  // AVX-512 F and BW, with POPCNT and BMI1
};

// The fastest path built into this program that a processor with these
// features can run; Plain where no vector path is built in (other processors
// and compilers).
CountingPath FastestPath(const X86Features& features);

// The paths this processor can run, Plain first, and the fastest of them,
// which the counters take unless told another.
std::vector<CountingPath> AvailablePaths();
CountingPath FastestPath();

// Words: maximal runs of bytes that are not whitespace.
class WordCounter {
public:
    explicit WordCounter(CountingPath path = FastestPath()) : path_(path) {}

    // Feeds the next bytes of the file as read. Gives false once a byte 26
    // has ended the input; nothing fed after it counts.
    bool Feed(std::string_view bytes);
    std::uint64_t Count() const { return words_; }

private:
    CountingPath path_;
    std::uint64_t words_ = 0;
    bool inWord_ = false;  // the last byte kept belongs to a word
    bool ended_ = false;
};

// Lines: each line feed ends one, and text after the last line feed makes
// one more.
class LineCounter {
public:
    explicit LineCounter(CountingPath path = FastestPath()) : path_(path) {}

    bool Feed(std::string_view bytes);  // as WordCounter's
    std::uint64_t Count() const { return lineFeeds_ + (openLine_ ? 1 : 0); }

private:
    CountingPath path_;
    std::uint64_t lineFeeds_ = 0;
    bool openLine_ = false;  // bytes have been kept since the last line feed
    bool ended_ = false;
};

// Reads the file to the end of its input and counts.
std::uint64_t CountWords(runtime::TextFile& is, CountingPath path = FastestPath());
std::uint64_t CountLines(runtime::TextFile& is, CountingPath path = FastestPath());
