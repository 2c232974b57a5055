#pragma once

// One run of the two workers of mutu and galmee under a schedule that the
// caller chooses: the workers' own code (arraydemo/workers.h) runs on
// fibers, on a traced twin of the shared array and of the console stream,
// and at every element access and every insertion into the stream the
// execution decides which worker takes the next step. Everything else about
// the run is then fixed, so a schedule can be replayed exactly.
//
// A step is one element read, one element write or one insertion (endl is
// one insertion). Taking the lock is no step of its own: it happens with the
// first step after the guard is constructed, which changes no output, and a
// worker that would have to wait for the lock cannot be chosen.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "execution/fiber.h"
#include "random.h"
#include "shared_array.h"

namespace racelab {

enum class Worker : std::uint8_t { Sort = 0, Multiply = 1 };

constexpr Worker Other(Worker worker)
{
    return worker == Worker::Sort ? Worker::Multiply : Worker::Sort;
}

// Whether a value is an initial value doubled 0 to 100 times, modulo 2^32:
// the only values an element can ever hold, since the workers only move
// values and double them.
bool IsPossibleValue(std::uint32_t value);

// "sort" or "multiply".
const char* WorkerName(Worker worker);

// Who starts, and the steps after which the running worker is preempted:
// step counts over both workers, increasing, each at a moment when both
// workers could go on. Switches when a worker ends or must wait for the lock
// are not preemptions; they follow from the schedule.
struct Schedule {
    Worker first = Worker::Sort;
    std::vector<std::uint32_t> preemptions;

    bool operator==(const Schedule&) const = default;
};

// Fewer preemptions first, then the sort starting, then earlier preemptions.
bool Simpler(const Schedule& a, const Schedule& b);

// "sort first, preempted after steps 12 and 40".
std::string Describe(const Schedule& schedule);

// What a run did wrong, decided from what happened in it, not from its text.
enum class Damage : std::uint8_t {
    LineOrder,           // lines begun in an order that no locked run prints
    MixedLines,          // text of both workers' array lines inside one line
    UnsortedDoubled,     // "Unsortiertes Array: " shows doublings under way
    SortedNotAscending,  // "Sortiertes Array: " printed out of order
    ValueLost,           // a value overwritten and lost, another twice
    DoublingLost,        // a doubling overwritten with the value before it
};
inline constexpr int kDamageKinds = 6;

const char* DamageText(Damage damage);

// A set of Damage.
class DamageSet {
public:
    void Add(Damage damage) { bits_ |= Bit(damage); }
    bool Has(Damage damage) const { return (bits_ & Bit(damage)) != 0; }
    bool operator==(const DamageSet&) const = default;

private:
    static unsigned Bit(Damage damage) { return 1u << static_cast<unsigned>(damage); }
    unsigned bits_ = 0;
};

class Execution;

// An element of the traced array: the interface of std::atomic<uint32_t>
// that the array steps use, with each access a step of the run.
class TracedElement {
public:
    std::uint32_t load(std::memory_order order) const;
    void store(std::uint32_t value, std::memory_order order);

private:
    friend class Execution;
    Execution* execution_ = nullptr;
    int index_ = 0;
};

using TracedArray = std::array<TracedElement, kArraySize>;

// The traced console stream: each insertion is one step, and the text goes
// into the run's output exactly as runtime::cout would write it.
class TracedStream {
public:
    TracedStream& operator<<(const char* text);
    TracedStream& operator<<(std::uint32_t value);
    // Takes runtime::endl, the only manipulator the workers use.
    TracedStream& operator<<(runtime::ConsoleStream& (*manipulator)(runtime::ConsoleStream&));

private:
    friend class Execution;
    explicit TracedStream(Execution& execution) : execution_(execution) {}
    Execution& execution_;
};

// The guard of the locked variant under the explorer: one lock per run,
// taken with the worker's next step and left when the guard goes.
class TracedLock {
public:
    TracedLock();
    TracedLock(const TracedLock&) = delete;
    TracedLock& operator=(const TracedLock&) = delete;
    ~TracedLock();
};

// The two workers' bodies instantiated on the traced types.
struct Bodies {
    void (*sort)(TracedArray& array, TracedStream& out);
    void (*multiply)(TracedArray& array, TracedStream& out, runtime::RandomSequence& random);
};

// The bodies that galmee and mutu run, with the traced twin of each
// program's own guard.
Bodies UnguardedBodies();
Bodies GuardedBodies();

// One step as a trace records it.
struct Event {
    enum Kind : std::uint8_t { Read, Write, Insert };
    Worker worker;
    Kind kind;
    std::uint8_t index = 0;       // Read, Write: the element
    std::uint32_t value = 0;      // Read: the value read; Write: the value written
    std::uint32_t previous = 0;   // Write: the value overwritten
    std::uint32_t textBegin = 0;  // Insert: where its text stands in the output
    std::uint32_t textEnd = 0;
};

struct RunOptions {
    // When set, receives every step count after the schedule's last
    // preemption at which both workers could go on: where a schedule with
    // one more preemption may switch.
    std::vector<std::uint32_t>* switchPoints = nullptr;
    // When set, the run stops at the first insertion that leaves this text.
    const std::string* target = nullptr;
    // Whether to record every step in Outcome::events.
    bool trace = false;
};

struct Outcome {
    std::string output;
    DamageSet damage;
    // Every element written is an initial value doubled 0 to 100 times,
    // modulo 2^32 (so is every value printed, since it was read).
    bool invariantHeld = true;
    // Stopped at the first insertion that left the target text.
    bool leftTarget = false;
    // A switch point lay after the schedule's last preemption.
    bool couldPreemptMore = false;
    std::uint32_t steps = 0;
    std::array<std::uint32_t, kArraySize> finalValues{};
    std::vector<Event> events;
};

class Execution {
public:
    explicit Execution(Bodies bodies);
    Execution(const Execution&) = delete;
    Execution& operator=(const Execution&) = delete;
    ~Execution();

    // Runs both workers from the start (initial array, empty output, a fresh
    // random sequence for the multiply worker) under the schedule.
    void Run(const Schedule& schedule, const RunOptions& options, Outcome& outcome);

private:
    friend class TracedElement;
    friend class TracedStream;
    friend class TracedLock;

    struct Instance;
    struct WorkerState;
    struct Lines;

    static Execution& Current();
    static void WorkerEntry(void* argument);

    void BeforeStep();
    void SwitchAway();
    bool OtherCanGoOn() const;
    std::uint32_t Read(int index);
    void Write(int index, std::uint32_t value);
    void Insert(std::string_view text, bool lineEnd);
    void Finish();

    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace racelab
