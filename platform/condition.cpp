#include "condition.h"

#include <chrono>

// The standard condition variable does what the header promises with the
// unique_lock a Lock holds: it leaves the mutex and sleeps as one step, and
// enters the mutex again before it returns, also when it throws. On Windows
// it rests on MinGW-w64's threads library, as the rest of the library does,
// so nothing here differs per system.

void Condition::Wait(MutualSection::Lock& lock)
{
    condition_.wait(lock.held_);
}

bool Condition::WaitFor(MutualSection::Lock& lock, std::uint32_t timeLimitMs)
{
    return condition_.wait_for(lock.held_, std::chrono::milliseconds(timeLimitMs)) ==
        std::cv_status::no_timeout;
}

void Condition::NotifyOne()
{
    condition_.notify_one();
}

void Condition::NotifyAll()
{
    condition_.notify_all();
}
