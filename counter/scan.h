#pragma once

// The passes that count one block of a file's bytes as read, with the
// text-mode rules applied in the same pass: every carriage return is passed
// over as if it were not there, and the first byte 26 ends the input. One
// pass of each kind per instruction set; counting.cpp chooses among them.
// Internal to the counting library.

#include <cstddef>
#include <cstdint>

namespace scan {

// Words: a word starts at a byte that is neither whitespace nor a carriage
// return and whose nearest byte before it that is not a carriage return,
// in this block or an earlier one, is whitespace or the start.
struct WordScan {
    std::uint64_t starts = 0;
    std::size_t kept = 0;  // bytes before the first byte 26; the size when there is none
    bool inWord = false;   // the last byte kept that is not a carriage return is a word's
};

// Lines: the line feeds before the first byte 26.
struct LineScan {
    std::uint64_t lineFeeds = 0;
    std::size_t kept = 0;  // as in WordScan
};

using WordPass = WordScan (*)(const unsigned char* bytes, std::size_t size, bool inWord);
using LinePass = LineScan (*)(const unsigned char* bytes, std::size_t size);

// One byte at a time, in plain C++: for any processor.
WordScan WordsPlain(const unsigned char* bytes, std::size_t size, bool inWord);
LineScan LinesPlain(const unsigned char* bytes, std::size_t size);

// With x86 vector instructions; each runs only where the processor has them.
#ifdef COUNTING_X86_PATHS
WordScan WordsSse2(const unsigned char* bytes, std::size_t size, bool inWord);
LineScan LinesSse2(const unsigned char* bytes, std::size_t size);
WordScan WordsAvx2(const unsigned char* bytes, std::size_t size, bool inWord);
LineScan LinesAvx2(const unsigned char* bytes, std::size_t size);
WordScan WordsAvx512(const unsigned char* bytes, std::size_t size, bool inWord);
LineScan LinesAvx512(const unsigned char* bytes, std::size_t size);
#endif

}  // namespace scan
