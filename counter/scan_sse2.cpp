// The SSE2 pass, which every x86-64 processor can run: 16 bytes a vector.

#include <emmintrin.h>

#include "scan_body.h"

namespace {

struct Sse2 {
#ifdef __x86_64__
    using Mask = std::uint64_t;
#else
    using Mask = std::uint32_t;  // two registers a 64-bit mask would take
#endif
    using Least = __m128i;
    static constexpr std::size_t kVectors = sizeof(Mask) * 8 / 16;

    static __m128i Load(const unsigned char* at)
    {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    }
    static __m128i Equal(__m128i bytes, char value)
    {
        return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(value));
    }
    // Tab, line feed, vertical tab and form feed are 9 to 12: moved up by
    // 119, to 128 to 131, they are the only bytes below -124 as signed ones;
    // with the carriage return, 13, the only ones below -123.
    template <char kBelow>
    static __m128i Space(__m128i bytes)
    {
        const __m128i moved = _mm_add_epi8(bytes, _mm_set1_epi8(119));
        return _mm_or_si128(_mm_cmplt_epi8(moved, _mm_set1_epi8(kBelow)), Equal(bytes, ' '));
    }
    template <class Test>
    static Mask Gather(const unsigned char* chunk, Test test)
    {
        Mask mask = 0;
        for (std::size_t v = 0; v < kVectors; ++v) {
            const auto bits = static_cast<unsigned>(_mm_movemask_epi8(test(Load(chunk + 16 * v))));
            mask |= static_cast<Mask>(bits) << (16 * v);
        }
        return mask;
    }

    static Mask Spaces(const unsigned char* chunk)
    {
        return Gather(chunk, Space<-124>);
    }
    static Mask Blanks(const unsigned char* chunk)
    {
        return Gather(chunk, Space<-123>);
    }
    static Mask Crs(const unsigned char* chunk)
    {
        return Gather(chunk, [](__m128i bytes) { return Equal(bytes, '\r'); });
    }
    static Mask Ends(const unsigned char* chunk)
    {
        return Gather(chunk, [](__m128i bytes) { return Equal(bytes, 26); });
    }
    static Mask LineFeeds(const unsigned char* chunk)
    {
        return Gather(chunk, [](__m128i bytes) { return Equal(bytes, '\n'); });
    }

    static Least Most()
    {
        return _mm_set1_epi8(-1);
    }
    static void Lower(const unsigned char* chunk, unsigned char from, Least& least)
    {
        for (std::size_t v = 0; v < kVectors; ++v) {
            const __m128i above =
                _mm_sub_epi8(Load(chunk + 16 * v), _mm_set1_epi8(static_cast<char>(from)));
            least = _mm_min_epu8(least, above);
        }
    }
    static bool AnyAtMost(const Least& least, unsigned char limit)
    {
        const __m128i atMost =
            _mm_cmpeq_epi8(_mm_min_epu8(least, _mm_set1_epi8(static_cast<char>(limit))), least);
        return _mm_movemask_epi8(atMost) != 0;
    }
};

}  // namespace

namespace scan {

WordScan WordsSse2(const unsigned char* bytes, std::size_t size, bool inWord)
{
    return scan_body::Words<Sse2>(bytes, size, inWord);
}

LineScan LinesSse2(const unsigned char* bytes, std::size_t size)
{
    return scan_body::Lines<Sse2>(bytes, size);
}

}  // namespace scan
