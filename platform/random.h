#pragma once

#include <cstdint>

namespace runtime {

// One sequence of the runtime's pseudo-random numbers, 0 to 32767: a linear
// congruential generator modulo 2^32 that starts from state 1, so every
// sequence is 346, 130, 10982, 1090, 11656, ...
class RandomSequence {
public:
    int operator()()
    {
        state_ = state_ * 22695477u + 1u;
        return static_cast<int>((state_ >> 16) & 0x7FFF);
    }

private:
    std::uint32_t state_ = 1;
};

// The runtime's rand(): each thread draws from a RandomSequence of its own,
// which starts afresh in every new thread and is never seeded, so a thread's
// sequence is the same in every run. Not the C library's rand(), which is
// shared by all threads.
int rand();

}  // namespace runtime
