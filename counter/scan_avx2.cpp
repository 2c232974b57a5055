// The AVX2 pass: 32 bytes a vector.

#include <immintrin.h>

#include "scan_body.h"

namespace {

struct Avx2 {
#ifdef __x86_64__
    using Mask = std::uint64_t;
#else
    using Mask = std::uint32_t;
#endif
    using Flag = __m256i;
    static constexpr unsigned kVectors = sizeof(Mask) * 8 / 32;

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
    static __m256i Space(__m256i bytes)
    {
        const __m256i moved = _mm256_add_epi8(bytes, _mm256_set1_epi8(119));
        return _mm256_or_si256(_mm256_cmpgt_epi8(_mm256_set1_epi8(-124), moved),
                               Equal(bytes, ' '));
    }
    static __m256i CrOrEnd(__m256i bytes)
    {
        return _mm256_or_si256(Equal(bytes, '\r'), Equal(bytes, 26));
    }
    template <class Test>
    static Mask Gather(const unsigned char* chunk, Test test)
    {
        Mask mask = 0;
        for (unsigned v = 0; v < kVectors; ++v) {
            const auto bits =
                static_cast<std::uint32_t>(_mm256_movemask_epi8(test(Load(chunk + 32 * v))));
            mask |= static_cast<Mask>(bits) << (32 * v);
        }
        return mask;
    }

    static Mask Spaces(const unsigned char* chunk)
    {
        return Gather(chunk, Space);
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

    static Flag NoFlag()
    {
        return _mm256_setzero_si256();
    }
    static void FlagCrOrEnd(const unsigned char* chunk, Flag& flag)
    {
        for (unsigned v = 0; v < kVectors; ++v)
            flag = _mm256_or_si256(flag, CrOrEnd(Load(chunk + 32 * v)));
    }
    static void FlagEnd(const unsigned char* chunk, Flag& flag)
    {
        for (unsigned v = 0; v < kVectors; ++v)
            flag = _mm256_or_si256(flag, Equal(Load(chunk + 32 * v), 26));
    }
    static bool Flagged(const Flag& flag)
    {
        return !_mm256_testz_si256(flag, flag);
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
