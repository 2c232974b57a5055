#pragma once

// The array that the two workers of mutu and galmee share.
//
// Each element is a relaxed atomic, so every access is one indivisible 32-bit
// load or store. Without a lock around the workers' steps (array_steps.h),
// another thread's access can fall between them and the steps lose or repeat
// values, as galmee shows; but there is no data race in the language's
// sense, so nothing undefined happens.

#include <array>
#include <atomic>
#include <cstdint>

inline constexpr std::size_t kArraySize = 10;

using SharedArray = std::array<std::atomic<std::uint32_t>, kArraySize>;

// The values the array holds when the program starts.
inline constexpr std::array<std::uint32_t, kArraySize> kInitialValues{345, 765, 23,   123, 465,
                                                                      67,  8,   1202, 233, 654};

// kInitialValues when the program starts.
extern SharedArray _iSortedArray;
