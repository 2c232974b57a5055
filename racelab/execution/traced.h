#pragma once

// The traced twins of what the workers of mutu and galmee touch: the shared
// array, the console stream and the locks. The workers' own code
// (arraydemo/workers.h) is instantiated on them, and every element access,
// insertion and guard is reported to a Tracer: the run under way
// (execution.h), or the recorder of one worker's steps (search/).

#include <array>
#include <atomic>
#include <cstdint>
#include <string_view>

#include "console.h"
#include "random.h"
#include "shared_array.h"

namespace racelab {

enum class Worker : std::uint8_t { Sort = 0, Multiply = 1 };

constexpr Worker Other(Worker worker)
{
    return worker == Worker::Sort ? Worker::Multiply : Worker::Sort;
}

constexpr std::size_t Slot(Worker worker)
{
    return static_cast<std::size_t>(worker);
}

// "sort" or "multiply".
const char* WorkerName(Worker worker);

// The most locks a placement of the guards may use.
inline constexpr int kMaxLocks = 2;

class Tracer {
public:
    virtual std::uint32_t Read(int index) = 0;
    virtual void Write(int index, std::uint32_t value) = 0;
    // One insertion; endl is the text "\n".
    virtual void Insert(std::string_view text) = 0;
    // A guard on lock `lock` (0 to kMaxLocks - 1) was constructed, or
    // destroyed, by the worker that runs now.
    virtual void WantLock(int lock) = 0;
    virtual void DropLock(int lock) = 0;

    // The tracer of the workers that run on this thread; the guards, which
    // are default-constructed, find it here.
    static Tracer*& Current();

protected:
    ~Tracer() = default;
};

// An element of the traced array: the interface of std::atomic<uint32_t>
// that the array steps use.
class TracedElement {
public:
    std::uint32_t load(std::memory_order) const { return tracer_->Read(index_); }
    void store(std::uint32_t value, std::memory_order) { tracer_->Write(index_, value); }

    void Bind(Tracer& tracer, int index)
    {
        tracer_ = &tracer;
        index_ = index;
    }

private:
    Tracer* tracer_ = nullptr;
    int index_ = 0;
};

using TracedArray = std::array<TracedElement, kArraySize>;

void Bind(TracedArray& array, Tracer& tracer);

// The traced console stream: text goes to the tracer as the workers insert
// it, numbers in decimal as runtime::cout writes them.
class TracedStream {
public:
    explicit TracedStream(Tracer& tracer) : tracer_(tracer) {}
    TracedStream& operator<<(const char* text);
    TracedStream& operator<<(std::uint32_t value);
    // Takes runtime::endl, the only manipulator the workers use.
    TracedStream& operator<<(runtime::ConsoleStream& (*manipulator)(runtime::ConsoleStream&));

private:
    Tracer& tracer_;
};

// A guard on traced lock Lock: wanted from its construction, held from the
// worker's next step (if the other worker does not hold it), left at its
// destruction.
template <int Lock>
class TracedLock {
    static_assert(Lock >= 0 && Lock < kMaxLocks);

public:
    TracedLock() { Tracer::Current()->WantLock(Lock); }
    TracedLock(const TracedLock&) = delete;
    TracedLock& operator=(const TracedLock&) = delete;
    ~TracedLock() { Tracer::Current()->DropLock(Lock); }
};

// The two workers' bodies instantiated on the traced types.
struct Bodies {
    void (*sort)(TracedArray& array, TracedStream& out);
    void (*multiply)(TracedArray& array, TracedStream& out, runtime::RandomSequence& random);
};

}  // namespace racelab
