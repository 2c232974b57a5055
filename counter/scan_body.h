#pragma once

// The shape every vector pass shares, for one instruction set's Ops:
//
//   using Mask = std::uint64_t or std::uint32_t;  one bit a byte of a chunk
//       of 8 * sizeof(Mask) bytes, the lowest bit for the first byte
//   static Mask Spaces(const unsigned char* chunk);     tab, line feed,
//       vertical tab, form feed and space (not the carriage return)
//   static Mask Blanks(...);                            the same and the
//       carriage return
//   static Mask Crs(...), Ends(...), LineFeeds(...);    bytes 13, 26 and 10
//   using Least = a vector; static Least Most();         every byte 255
//   static void Lower(const unsigned char* chunk, unsigned char from, Least&);
//       keeps in each byte the least of itself and byte - from (wrapping)
//       of the chunk's byte in its place
//   static bool AnyAtMost(const Least&, unsigned char limit);
//
// A block is taken a stretch of chunks at a time. The quick way bets that a
// stretch holds no carriage return and no byte 26, counts it as plain text
// and watches for both as it goes, in vectors, with a look at the end of the
// stretch; when the bet is lost, the careful way counts the stretch again
// with both rules, a chunk at a time, in bit masks. CR LF text has a quick
// way of its own, which bets that each carriage return is followed by
// whitespace; after a stretch with carriage returns the next is counted that
// way at once.
//
// Each pass's file includes this with an Ops of its own in an unnamed
// namespace, compiled for its instruction set. Everything here is a template
// of Ops, so that each file has copies of its own that no other file's code
// can be linked to: a copy compiled for AVX2 that the SSE2 pass called would
// crash processors without AVX2. For the same reason, no standard library
// function is called here; the compiler's builtins are not functions.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "scan.h"

namespace scan_body {

template <class Ops>
constexpr unsigned kChunk = 8 * sizeof(typename Ops::Mask);

constexpr std::size_t kStretch = 256;

template <class Ops>
unsigned Popcount(typename Ops::Mask mask)
{
    if constexpr (sizeof(mask) == 8)
        return static_cast<unsigned>(__builtin_popcountll(mask));
    else
        return static_cast<unsigned>(__builtin_popcount(mask));
}

template <class Ops>
unsigned LowestBit(typename Ops::Mask mask)
{
    if constexpr (sizeof(mask) == 8)
        return static_cast<unsigned>(__builtin_ctzll(mask));
    else
        return static_cast<unsigned>(__builtin_ctz(mask));
}

// The bits below the lowest bit set, for a mask with one set.
template <class Ops>
typename Ops::Mask Below(typename Ops::Mask mask)
{
    using Mask = typename Ops::Mask;
    return static_cast<Mask>((mask & static_cast<Mask>(0 - mask)) - 1);
}

// Words that start in one chunk whose carriage returns are `crs`.
template <class Ops>
void WordsInChunk(typename Ops::Mask spaces, typename Ops::Mask crs, scan::WordScan& scan)
{
    using Mask = typename Ops::Mask;
    const Mask words = static_cast<Mask>(~(spaces | crs));
    // The bytes whose nearest byte before them in the chunk that is no
    // carriage return is a word's: each byte after a word's, and on through
    // the run of carriage returns that may follow, carried by an addition.
    // A run gets at most one bit added, at its first byte, so the carry runs
    // to the byte after the run and stops there.
    const Mask afterWord = static_cast<Mask>(words << 1);
    const Mask carried = static_cast<Mask>((crs + (afterWord & crs)) ^ crs);
    const Mask follows = afterWord | carried;
    scan.starts += Popcount<Ops>(words & static_cast<Mask>(~follows));
    // The first byte that is no carriage return may go on with a word that
    // was open before the chunk: then it starts none. A chunk of carriage
    // returns alone changes nothing.
    const Mask kept = static_cast<Mask>(~crs);
    const Mask first = kept & static_cast<Mask>(0 - kept);
    if (scan.inWord && (words & first) != 0)
        --scan.starts;
    if (kept != 0)
        scan.inWord = ((words | (crs & follows)) >> (kChunk<Ops> - 1)) != 0;
}

// The careful way through one chunk at offset `at` of the block. Gives false
// when a byte 26 ended the input in it, with scan.kept set.
template <class Ops>
bool CarefulWords(const unsigned char* chunk, std::size_t at, scan::WordScan& scan, bool& sawCr)
{
    using Mask = typename Ops::Mask;
    Mask spaces = Ops::Spaces(chunk);
    Mask crs = Ops::Crs(chunk);
    const Mask ends = Ops::Ends(chunk);
    sawCr |= crs != 0;
    if (ends == 0) {
        WordsInChunk<Ops>(spaces, crs, scan);
        return true;
    }
    // The byte 26 and all after it are passed over, as carriage returns are.
    const Mask before = Below<Ops>(ends);
    WordsInChunk<Ops>(spaces & before, crs | static_cast<Mask>(~before), scan);
    scan.kept = at + LowestBit<Ops>(ends);
    return false;
}

// The quick way through one stretch. Gives false, with scan unchanged, when
// the stretch holds a carriage return or a byte 26.
template <class Ops>
bool QuickWords(const unsigned char* stretch, scan::WordScan& scan)
{
    using Mask = typename Ops::Mask;
    // The bet is lost to any byte from 13 (CR) to 26, the control bytes
    // between them too: text hardly holds those, and one test of a range
    // costs less than two of single bytes.
    typename Ops::Least least = Ops::Most();
    std::uint64_t starts = 0;
    Mask spaceBefore = scan.inWord ? 0 : 1;  // the byte before is whitespace, or the start
    for (std::size_t c = 0; c < kStretch; c += kChunk<Ops>) {
        const Mask spaces = Ops::Spaces(stretch + c);
        Ops::Lower(stretch + c, '\r', least);
        // A word starts at each byte that is no whitespace after one that is.
        starts += Popcount<Ops>(static_cast<Mask>(~spaces) & ((spaces << 1) | spaceBefore));
        spaceBefore = spaces >> (kChunk<Ops> - 1);
    }
    if (Ops::AnyAtMost(least, 26 - '\r'))
        return false;
    scan.starts += starts;
    scan.inWord = spaceBefore == 0;
    return true;
}

// The quick way through a stretch of CR LF text. Passing over a carriage
// return that whitespace follows parts the bytes on either side no more than
// counting it as whitespace does; that is the bet, with no byte 26. A
// carriage return at the stretch's end is followed by what the next stretch
// holds, and loses the bet too. The byte before the stretch is taken from
// scan.inWord, which is the last byte that is no carriage return, as the
// rules have it. Gives false, with scan unchanged, when the bet is lost, and
// otherwise tells in sawCr whether the stretch held a carriage return.
template <class Ops>
bool QuickCrLfWords(const unsigned char* stretch, scan::WordScan& scan, bool& sawCr)
{
    using Mask = typename Ops::Mask;
    typename Ops::Least least = Ops::Most();
    std::uint64_t starts = 0;
    Mask blankBefore = scan.inWord ? 0 : 1;
    Mask crBefore = 0;
    Mask crs = 0;
    Mask joined = 0;  // word bytes right after a carriage return
    for (std::size_t c = 0; c < kStretch; c += kChunk<Ops>) {
        const Mask blanks = Ops::Blanks(stretch + c);
        const Mask chunkCrs = Ops::Crs(stretch + c);
        Ops::Lower(stretch + c, 26, least);
        const Mask words = static_cast<Mask>(~blanks);
        starts += Popcount<Ops>(words & ((blanks << 1) | blankBefore));
        joined |= words & ((chunkCrs << 1) | crBefore);
        crs |= chunkCrs;
        blankBefore = blanks >> (kChunk<Ops> - 1);
        crBefore = chunkCrs >> (kChunk<Ops> - 1);
    }
    if (joined != 0 || crBefore != 0 || Ops::AnyAtMost(least, 0))
        return false;
    scan.starts += starts;
    scan.inWord = blankBefore == 0;
    sawCr = crs != 0;
    return true;
}

template <class Ops>
scan::WordScan Words(const unsigned char* bytes, std::size_t size, bool inWord)
{
    constexpr std::size_t kChunkSize = kChunk<Ops>;
    scan::WordScan scan;
    scan.kept = size;
    scan.inWord = inWord;
    std::size_t at = 0;
    bool crsLately = false;
    for (; size - at >= kStretch; at += kStretch) {
        if (!crsLately && QuickWords<Ops>(bytes + at, scan))
            continue;
        if (QuickCrLfWords<Ops>(bytes + at, scan, crsLately))
            continue;
        bool sawCr = false;
        for (std::size_t c = 0; c < kStretch; c += kChunkSize) {
            if (!CarefulWords<Ops>(bytes + at + c, at + c, scan, sawCr))
                return scan;
        }
        crsLately = sawCr;
    }
    bool sawCr = false;
    for (; size - at >= kChunkSize; at += kChunkSize) {
        if (!CarefulWords<Ops>(bytes + at, at, scan, sawCr))
            return scan;
    }
    if (at < size) {
        // The last bytes, in a chunk filled up with carriage returns, which
        // count as nothing.
        unsigned char last[kChunkSize];
        std::memset(last, '\r', kChunkSize);
        std::memcpy(last, bytes + at, size - at);
        CarefulWords<Ops>(last, at, scan, sawCr);
    }
    return scan;
}

// The careful way for lines: gives false when a byte 26 ended the input.
template <class Ops>
bool CarefulLines(const unsigned char* chunk, std::size_t at, scan::LineScan& scan)
{
    using Mask = typename Ops::Mask;
    const Mask lineFeeds = Ops::LineFeeds(chunk);
    const Mask ends = Ops::Ends(chunk);
    if (ends == 0) {
        scan.lineFeeds += Popcount<Ops>(lineFeeds);
        return true;
    }
    scan.lineFeeds += Popcount<Ops>(lineFeeds & Below<Ops>(ends));
    scan.kept = at + LowestBit<Ops>(ends);
    return false;
}

// Carriage returns do not matter to lines; only a byte 26 loses the bet.
template <class Ops>
bool QuickLines(const unsigned char* stretch, scan::LineScan& scan)
{
    typename Ops::Least least = Ops::Most();
    std::uint64_t lineFeeds = 0;
    for (std::size_t c = 0; c < kStretch; c += kChunk<Ops>) {
        lineFeeds += Popcount<Ops>(Ops::LineFeeds(stretch + c));
        Ops::Lower(stretch + c, 26, least);
    }
    if (Ops::AnyAtMost(least, 0))
        return false;
    scan.lineFeeds += lineFeeds;
    return true;
}

template <class Ops>
scan::LineScan Lines(const unsigned char* bytes, std::size_t size)
{
    constexpr std::size_t kChunkSize = kChunk<Ops>;
    scan::LineScan scan;
    scan.kept = size;
    std::size_t at = 0;
    for (; size - at >= kStretch; at += kStretch) {
        if (QuickLines<Ops>(bytes + at, scan))
            continue;
        for (std::size_t c = 0; c < kStretch; c += kChunkSize) {
            if (!CarefulLines<Ops>(bytes + at + c, at + c, scan))
                return scan;
        }
    }
    for (; size - at >= kChunkSize; at += kChunkSize) {
        if (!CarefulLines<Ops>(bytes + at, at, scan))
            return scan;
    }
    if (at < size) {
        unsigned char last[kChunkSize];
        std::memset(last, '\r', kChunkSize);
        std::memcpy(last, bytes + at, size - at);
        CarefulLines<Ops>(last, at, scan);
    }
    return scan;
}

}  // namespace scan_body
