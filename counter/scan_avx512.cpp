// The AVX-512 pass (with its byte instructions, BW): 64 bytes a vector,
// compared straight into bit masks. In a 32-bit program too, where each
// 64-bit mask takes two registers and the pass still counts faster than the
// AVX2 one.

#include <immintrin.h>

#include "scan_body.h"

namespace {

struct Avx512 {
    using Mask = std::uint64_t;
    using Least = __m512i;

    static __m512i Load(const unsigned char* at) { return _mm512_loadu_si512(at); }
    static Mask Equal(const unsigned char* chunk, char value)
    {
        return _mm512_cmpeq_epi8_mask(Load(chunk), _mm512_set1_epi8(value));
    }
    // As in the AVX2 pass: a byte is in the set when the table's entry for
    // its low four bits is the byte itself.
    static Mask InSet(const unsigned char* chunk, __m512i table)
    {
        const __m512i bytes = Load(chunk);
        return _mm512_cmpeq_epi8_mask(_mm512_shuffle_epi8(table, bytes), bytes);
    }
    // The table for the entries of the low four bits 0 and 9 to 13, the
    // same in each 16 bytes, which the lookup keeps to.
    static __m512i Table(unsigned char low0, unsigned char low9, unsigned char low10,
                         unsigned char low11, unsigned char low12, unsigned char low13)
    {
        alignas(64) unsigned char table[64] = {};
        for (unsigned at = 0; at < 64; at += 16) {
            table[at] = low0;
            table[at + 9] = low9;
            table[at + 10] = low10;
            table[at + 11] = low11;
            table[at + 12] = low12;
            table[at + 13] = low13;
        }
        return _mm512_load_si512(table);
    }

    static Mask Spaces(const unsigned char* chunk)
    {
        return InSet(chunk, Table(' ', '\t', '\n', '\v', '\f', 0));
    }
    static Mask Blanks(const unsigned char* chunk)
    {
        return InSet(chunk, Table(' ', '\t', '\n', '\v', '\f', '\r'));
    }
    static Mask Crs(const unsigned char* chunk) { return Equal(chunk, '\r'); }
    static Mask Ends(const unsigned char* chunk) { return Equal(chunk, 26); }
    static Mask LineFeeds(const unsigned char* chunk) { return Equal(chunk, '\n'); }

    static Least Most() { return _mm512_set1_epi8(-1); }
    static void Lower(const unsigned char* chunk, unsigned char from, Least& least)
    {
        least = _mm512_min_epu8(
            least, _mm512_sub_epi8(Load(chunk), _mm512_set1_epi8(static_cast<char>(from))));
    }
    static bool AnyAtMost(const Least& least, unsigned char limit)
    {
        return _mm512_cmple_epu8_mask(least, _mm512_set1_epi8(static_cast<char>(limit))) != 0;
    }
};

}  // namespace

namespace scan {

WordScan WordsAvx512(const unsigned char* bytes, std::size_t size, bool inWord)
{
    return scan_body::Words<Avx512>(bytes, size, inWord);
}

LineScan LinesAvx512(const unsigned char* bytes, std::size_t size)
{
    return scan_body::Lines<Avx512>(bytes, size);
}

}  // namespace scan
