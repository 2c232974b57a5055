#pragma once

// How a program's main thread waits for workers that may wait for each
// other for ever: for all of them within one time limit, and when they do
// not end in it, it says so and ends the process at once, since the
// workers' objects cannot be destroyed while their threads still run.

#include <chrono>
#include <cstdint>

#include "thread.h"

// The exit status of a program whose workers did not end in time.
inline constexpr int kWorkersStuck = 4;

// How long the programs give workers that need a few milliseconds: long
// enough for a machine under load, short enough for a learner's console.
inline constexpr std::uint32_t kWorkersLimitMs = 1000;

// Waits for each worker in turn, each for what is left of `limitMs`
// milliseconds over all of them; whether every one ended in time.
template <class... Workers>
bool EndWithin(std::uint32_t limitMs, Workers&... workers)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    const auto left = [&deadline] {
        const auto now = std::chrono::steady_clock::now();
        return now >= deadline
            ? std::uint32_t{0}
            : static_cast<std::uint32_t>(
                  std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count());
    };
    return ((workers.WaitForExit(left()) == Filox::kWaitEnded) && ...);
}

// Writes out what standard output still holds and ends the process with
// kWorkersStuck, running no destructor, exit function or other thread.
[[noreturn]] void EndStuck();
