// The AVX2 pass: 32 bytes a vector.

#include <immintrin.h>

#include "scan_body.h"

namespace {

// The Ops that scan_body's templates take for AVX2: a chunk is 64 bytes when the mask is 64-bit
// (x86-64) and 32 bytes in a 32-bit program.
struct Avx2 {
#ifdef __x86_64__
    using Mask = std::uint64_t;
#else
    using Mask = std::uint32_t;
#endif
    using Least = __m256i;
    // Vectors per chunk: 2 with a 64-bit mask, 1 with a 32-bit one.
    static constexpr std::size_t kVectors = sizeof(Mask) * 8 / 32;

    static __m256i Load(const unsigned char* at)
    {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    }
    static __m256i Equal(__m256i bytes, char value)
    {
        return _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(value));
    }
    // As in the SSE2 pass, and not by a table lookup (vpshufb), which
    // qemu, where the 32-bit build's tests run, emulates many times slower.
    template <char kBelow>
    static __m256i Space(__m256i bytes)
    {
        // AVX2 has a signed greater-than for bytes but no less-than, so moved < kBelow is written
        // as kBelow > moved.
        const __m256i moved = _mm256_add_epi8(bytes, _mm256_set1_epi8(119));
        return _mm256_or_si256(_mm256_cmpgt_epi8(_mm256_set1_epi8(kBelow), moved),
                               Equal(bytes, ' '));
    }
    template <class Test>
    static Mask Gather(const unsigned char* chunk, Test test)
    {
        Mask mask = 0;
        for (std::size_t v = 0; v < kVectors; ++v) {
            // The cast to 32-bit unsigned keeps a movemask result with its top bit set from
            // sign-extending into the upper half of a 64-bit Mask.
            const auto bits =
                static_cast<std::uint32_t>(_mm256_movemask_epi8(test(Load(chunk + 32 * v))));
            mask |= static_cast<Mask>(bits) << (32 * v);
        }
        return mask;
    }

    static Mask Spaces(const unsigned char* chunk)
    {
        // With kBelow -124, only tab to form feed and space match; -123 adds the carriage return.
        return Gather(chunk, Space<-124>);
    }
    static Mask Blanks(const unsigned char* chunk)
    {
        return Gather(chunk, Space<-123>);
    }
    static Mask Crs(const unsigned char* chunk)
    {
        return Gather(chunk, [](__m256i bytes) { return Equal(bytes, '\r'); });
    }
    static Mask Ends(const unsigned char* chunk)
    {
        return Gather(chunk, [](__m256i bytes) { return Equal(bytes, 26); });
    }
    static Mask LineFeeds(const unsigned char* chunk)
    {
        return Gather(chunk, [](__m256i bytes) { return Equal(bytes, '\n'); });
    }

    static Least Most()
    {
        return _mm256_set1_epi8(-1);
    }
    static void Lower(const unsigned char* chunk, unsigned char from, Least& least)
    {
        for (std::size_t v = 0; v < kVectors; ++v) {
            const __m256i above =
                _mm256_sub_epi8(Load(chunk + 32 * v), _mm256_set1_epi8(static_cast<char>(from)));
            // Bytes below `from` wrap up high, so under the unsigned minimum each lane keeps the
            // least distance above `from`; with from 13, bytes 13 to 26 give 0 to 13.
            least = _mm256_min_epu8(least, above);
        }
    }
    static bool AnyAtMost(const Least& least, unsigned char limit)
    {
        // A lane equals its minimum with limit only when it is at most limit; testz gives 1 when
        // the mask is all zero, so its negation means some lane matched.
        const __m256i atMost = _mm256_cmpeq_epi8(
            _mm256_min_epu8(least, _mm256_set1_epi8(static_cast<char>(limit))), least);
        return !_mm256_testz_si256(atMost, atMost);
    }
};

}  // namespace

namespace scan {

WordScan WordsAvx2(const unsigned char* bytes, std::size_t size, bool inWord)
{
    return scan_body::Words<Avx2>(bytes, size, inWord);
}

LineScan LinesAvx2(const unsigned char* bytes, std::size_t size)
{
    return scan_body::Lines<Avx2>(bytes, size);
}

}  // namespace scan
