/*
 * Installs a SIGUSR1 handler that only counts deliveries, then starts a sender thread that signals
 * the target about every 100 microseconds until the destructor sets stop_ and joins it.
 */
#include "signal_storm.h"

#include <chrono>
#include <csignal>
#include <signal.h>

namespace testing_support {

namespace {

// Incremented inside the handler, so it must be a lock-free atomic.
std::atomic<int> delivered{0};
static_assert(std::atomic<int>::is_always_lock_free, "used in a signal handler");

void CountSignal(int)
{
    ++delivered;
}

}  // namespace

SignalStorm::SignalStorm(pthread_t target)
{
    struct sigaction action {};
    action.sa_handler = CountSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: interrupted calls return early
    sigaction(SIGUSR1, &action, nullptr);

    sender_ = std::thread([this, target] {
        while (!stop_) {
            pthread_kill(target, SIGUSR1);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
}

SignalStorm::~SignalStorm()
{
    stop_ = true;
    sender_.join();
}

int SignalStorm::Delivered()
{
    return delivered;
}

}  // namespace testing_support
