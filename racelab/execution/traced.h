#pragma once

// The traced twins of what a lesson's threads touch: shared cells, the
// console stream, locks and conditions. A lesson's own thread code is
// instantiated on them, and every access, insertion, guard, wait and
// notification is reported to a Tracer, with the place in the code that
// made it (code_place.h): the run under way (execution.h), or a lesson's
// own recorder of one thread's steps.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "code_place.h"
#include "console.h"
#include "random.h"

namespace racelab {

// A lesson's thread, by its number among the lesson's threads.
using ThreadId = std::uint8_t;
inline constexpr std::size_t kMaxThreads = 4;

// The most locks and conditions a lesson's threads may use.
inline constexpr int kMaxLocks = 4;
inline constexpr int kMaxConditions = 4;

class Tracer {
public:
    virtual std::uint32_t Read(int cell, CodePlace place) = 0;
    virtual void Write(int cell, std::uint32_t value, CodePlace place) = 0;
    // One insertion; endl is the text "\n".
    virtual void Insert(std::string_view text, CodePlace place) = 0;
    // A guard on lock `lock` (0 to kMaxLocks - 1) was constructed, or
    // destroyed, by the thread that runs now.
    virtual void WantLock(int lock, CodePlace place) = 0;
    virtual void DropLock(int lock) = 0;
    // Leaves `lock`, which the thread holds, and sleeps on `condition`
    // until another thread notifies it; it takes the lock again before it
    // goes on.
    virtual void Wait(int condition, int lock, CodePlace place) = 0;
    // Wakes the thread that has slept longest on `condition`, or all.
    virtual void Notify(int condition, bool all, CodePlace place) = 0;
    // A helper was called from the thread's body at `call`, and returned.
    virtual void Enter(CodePlace call) = 0;
    virtual void Leave() = 0;

    // The tracer of the threads that run on this thread; the guards, which
    // are default-constructed, find it here.
    static Tracer*& Current();

protected:
    ~Tracer() = default;
};

// A shared cell: the interface of std::atomic<T> that thread code uses
// (load and store, where the place is taken at the call), and Load and
// Store for helpers that pass on their caller's place.
template <class T = std::uint32_t>
class TracedCell {
public:
    T load(std::memory_order, CodePlace place = CodePlace::Here()) const
    {
        return static_cast<T>(tracer_->Read(index_, place));
    }
    void store(T value, std::memory_order, CodePlace place = CodePlace::Here())
    {
        tracer_->Write(index_, static_cast<std::uint32_t>(value), place);
    }

    void Bind(Tracer& tracer, int index)
    {
        tracer_ = &tracer;
        index_ = index;
    }

private:
    Tracer* tracer_ = nullptr;
    int index_ = 0;
};

template <class T>
T Load(const TracedCell<T>& cell, CodePlace place)
{
    return cell.load(std::memory_order_relaxed, place);
}

template <class T>
void Store(TracedCell<T>& cell, T value, CodePlace place)
{
    cell.store(value, std::memory_order_relaxed, place);
}

// Binds the cells to the tracer as cells first, first + 1, ...
template <class T, std::size_t N>
void Bind(std::array<TracedCell<T>, N>& cells, Tracer& tracer, int first = 0)
{
    for (std::size_t i = 0; i < N; ++i)
        cells[i].Bind(tracer, first + static_cast<int>(i));
}

// What an insertion takes, with the place of the insertion: a text, a
// number (in decimal, as runtime::cout writes it) or runtime::endl.
struct InsertedText {
    InsertedText(const char* text, CodePlace at = CodePlace::Here()) : text(text), place(at) {}
    const char* text;
    CodePlace place;
};

struct InsertedNumber {
    InsertedNumber(std::int64_t number, CodePlace at = CodePlace::Here())
        : number(number), place(at)
    {
    }
    std::int64_t number;
    CodePlace place;
};

struct InsertedEnd {
    using Manipulator = runtime::ConsoleStream& (*)(runtime::ConsoleStream&);
    InsertedEnd(Manipulator manipulator, CodePlace at = CodePlace::Here())
        : manipulator(manipulator), place(at)
    {
    }
    Manipulator manipulator;
    CodePlace place;
};

// The traced console stream: text goes to the tracer as the threads insert
// it.
class TracedStream {
public:
    explicit TracedStream(Tracer& tracer) : tracer_(tracer) {}
    TracedStream& operator<<(InsertedText text);
    TracedStream& operator<<(InsertedNumber number);
    // Takes runtime::endl, the only manipulator the threads use.
    TracedStream& operator<<(InsertedEnd end);

private:
    Tracer& tracer_;
};

// A guard on traced lock Lock, default-constructed where a program puts a
// guard of its own: wanted from its construction, held from the thread's
// next step (if no other thread holds it), left at its destruction.
template <int Lock>
class TracedLock {
    static_assert(Lock >= 0 && Lock < kMaxLocks);

public:
    TracedLock(CodePlace place = CodePlace::Here()) { Tracer::Current()->WantLock(Lock, place); }
    TracedLock(const TracedLock&) = delete;
    TracedLock& operator=(const TracedLock&) = delete;
    ~TracedLock() { Tracer::Current()->DropLock(Lock); }
};

// The twin of a critical section (MutualSection) and its scoped Lock, for
// thread code that names its sections; `lock` numbers it among the
// lesson's locks.
class TracedSection {
public:
    explicit TracedSection(int lock) : lock_(lock) {}
    TracedSection(const TracedSection&) = delete;
    TracedSection& operator=(const TracedSection&) = delete;

    class Lock {
    public:
        explicit Lock(TracedSection& section, CodePlace place = CodePlace::Here())
            : section_(section)
        {
            Tracer::Current()->WantLock(section.lock_, place);
        }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        ~Lock() { Tracer::Current()->DropLock(section_.lock_); }

        int Number() const { return section_.lock_; }

    private:
        TracedSection& section_;
    };

private:
    int lock_;
};

// The twin of a condition that threads wait on under a section's lock.
class TracedCondition {
public:
    explicit TracedCondition(int condition) : condition_(condition) {}
    TracedCondition(const TracedCondition&) = delete;
    TracedCondition& operator=(const TracedCondition&) = delete;

    void Wait(TracedSection::Lock& lock, CodePlace place = CodePlace::Here())
    {
        Tracer::Current()->Wait(condition_, lock.Number(), place);
    }
    void NotifyOne(CodePlace place = CodePlace::Here())
    {
        Tracer::Current()->Notify(condition_, false, place);
    }
    void NotifyAll(CodePlace place = CodePlace::Here())
    {
        Tracer::Current()->Notify(condition_, true, place);
    }

private:
    int condition_;
};

// A thread's body: its own code, run on traced twins bound to the tracer,
// with the thread's own random sequence, which starts afresh in every run
// as in every new thread.
using Body = void (*)(Tracer& tracer, runtime::RandomSequence& random);

}  // namespace racelab

// A helper's call from a thread's body over traced cells: recorded while
// the helper runs.
template <class T, std::size_t N>
struct CallPlace<std::array<racelab::TracedCell<T>, N>> {
    CallPlace(CodePlace call = CodePlace::Here()) { racelab::Tracer::Current()->Enter(call); }
    CallPlace(const CallPlace&) = delete;
    CallPlace& operator=(const CallPlace&) = delete;
    ~CallPlace() { racelab::Tracer::Current()->Leave(); }
};
