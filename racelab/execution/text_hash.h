#pragma once

// A 128-bit hash of a text, for counting millions of distinct outputs
// without keeping them: two independently mixed 64-bit lanes, so two
// different texts collide with a chance of about 2^-128 (a birthday bound
// of about 10^-26 for 10^6 texts). The same for a sequence of numbers, such
// as the state of a run.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace racelab {

struct TextHash {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    bool operator==(const TextHash&) const = default;
};

namespace detail {

constexpr std::uint64_t Rotate(std::uint64_t x, int bits)
{
    return (x << bits) | (x >> (64 - bits));
}

// A full-avalanche finaliser: every input bit flips each output bit with a
// chance close to one half.
constexpr std::uint64_t Mix(std::uint64_t x)
{
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9u;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBu;
    x ^= x >> 31;
    return x;
}

}  // namespace detail

inline TextHash HashText(std::string_view text)
{
    std::uint64_t a = 0x9E3779B97F4A7C15u ^ text.size();
    std::uint64_t b = 0xC2B2AE3D27D4EB4Fu + text.size();
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + at, 8);
        a = detail::Rotate((a ^ word) * 0x87C37B91114253D5u, 31);
        b = detail::Rotate((b + word) * 0x4CF5AD432745937Fu, 27) ^ (a >> 17);
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, text.data() + at, text.size() - at);
    a = detail::Mix(a ^ tail);
    b = detail::Mix(b + detail::Rotate(tail, 33));
    return {detail::Mix(a + b), detail::Mix(b ^ detail::Rotate(a, 21))};
}

// Builds a 128-bit hash from numbers added one by one; the order counts.
class HashBuilder {
public:
    HashBuilder& Add(std::uint64_t x)
    {
        a_ = detail::Mix(detail::Rotate(a_, 23) ^ x) + 0x9E3779B97F4A7C15u;
        b_ = detail::Mix(b_ + detail::Rotate(x, 29) + 0xC2B2AE3D27D4EB4Fu);
        return *this;
    }
    HashBuilder& Add(const TextHash& hash) { return Add(hash.low).Add(hash.high); }
    TextHash Hash() const
    {
        return {detail::Mix(a_ ^ b_), detail::Mix(b_ + detail::Rotate(a_, 21))};
    }

private:
    std::uint64_t a_ = 0x243F6A8885A308D3u;
    std::uint64_t b_ = 0x13198A2E03707344u;
};

// A hash of an array of 32-bit values (the elements, or what reads of
// them returned), for the searches' pools.
struct ValuesHash {
    template <std::size_t N>
    std::uint64_t operator()(const std::array<std::uint32_t, N>& values) const
    {
        std::uint64_t h = 0;
        for (const std::uint32_t value : values)
            h = detail::Mix(h ^ value);
        return h;
    }
};

struct TextHashHasher {
    std::size_t operator()(const TextHash& hash) const
    {
        return static_cast<std::size_t>(hash.low);
    }
};

}  // namespace racelab
