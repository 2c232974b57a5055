#pragma once

// Signals one thread again and again while the storm lasts. The handler is
// installed without SA_RESTART, so a blocking read or write in that thread
// ends early: with EINTR when nothing was transferred yet, or short when
// some bytes were. This is what a program with handlers of its own sees.

#include <atomic>
#include <pthread.h>
#include <thread>

namespace testing_support {

class SignalStorm {
public:
    explicit SignalStorm(pthread_t target);
    SignalStorm(const SignalStorm&) = delete;
    SignalStorm& operator=(const SignalStorm&) = delete;
    // Stops signalling. The handler stays installed: a signal already sent
    // may still arrive, and must not end the process.
    ~SignalStorm();

    // How many signals the handler has taken so far, in this and earlier
    // storms.
    static int Delivered();

private:
    std::atomic<bool> stop_{false};
    std::thread sender_;
};

}  // namespace testing_support
