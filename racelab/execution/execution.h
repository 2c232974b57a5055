#pragma once

// One run of the two workers of mutu and galmee under a schedule that the
// caller chooses: the workers' own code (arraydemo/workers.h) runs on
// fibers, on the traced twins of the shared array, the console stream and
// the lock (traced.h), and at every element access and every insertion the
// execution decides which worker takes the next step. Everything else about
// the run is then fixed, so a schedule can be replayed exactly.
//
// A step is one element read, one element write or one insertion (endl is
// one insertion). Taking a lock is no step of its own: it happens with the
// first step after the guard is constructed, which changes no output, and a
// worker that would have to wait for a lock cannot be chosen.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "execution/damage.h"
#include "execution/traced.h"
#include "shared_array.h"

namespace racelab {

// Whether a value is an initial value doubled 0 to 100 times, modulo 2^32:
// the only values an element can ever hold, since the workers only move
// values and double them.
bool IsPossibleValue(std::uint32_t value);

// One way a value comes about: the initial value of element `origin`
// doubled `doublings` times, modulo 2^32.
struct Lineage {
    std::uint8_t origin = 0;
    std::uint8_t doublings = 0;
};

// Every way the value comes about, fewest doublings first for each origin;
// several for 0, which every initial value becomes after enough doublings,
// and none for a value that no element can hold.
std::span<const Lineage> LineagesOf(std::uint32_t value);

// Who starts, and the steps after which the running worker is preempted:
// step counts over both workers, increasing, each at a moment when both
// workers could go on. Switches when a worker ends or must wait for a lock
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

// A value as it travels through the array: the initial value it stems
// from and how often it was doubled. Moving a value keeps its instance; a
// doubling makes a new one, the child of the instance it read.
struct Instance {
    std::uint8_t origin = 0;     // index of the initial value
    std::uint8_t doublings = 0;  // along its line of descent
    std::int16_t parent = -1;    // -1 for an initial value
};

// One step as a trace records it.
struct Event {
    enum Kind : std::uint8_t { Read, Write, Insert };
    Worker worker = Worker::Sort;
    Kind kind = Read;
    std::uint8_t index = 0;         // Read, Write: the element
    std::uint8_t locksTaken = 0;    // a bit per lock taken with this step
    std::uint8_t locksLeft = 0;     // a bit per lock left after this step
    std::uint32_t value = 0;        // Read: the value read; Write: the value written
    std::uint32_t previous = 0;     // Write: the value overwritten
    std::int16_t instance = -1;     // Read: the instance read; Write: the one written
    std::int16_t overwritten = -1;  // Write: the instance overwritten
    std::uint32_t textBegin = 0;    // Insert: where its text stands in the output
    std::uint32_t textEnd = 0;
};

// A worker that wanted a lock the other held, from the moment it was to
// take its next step until it took it.
struct LockWait {
    Worker worker = Worker::Multiply;
    int lock = 0;
    std::uint32_t from = 0;   // steps taken when it began to wait
    std::uint32_t until = 0;  // steps taken when it got the lock
};

// The step a worker is about to take, when the run stops before it.
struct NextStep {
    Event::Kind kind = Event::Read;
    std::uint8_t index = 0;
    std::uint32_t value = 0;  // Write: the value it will write
    std::string text;         // Insert: "\n" for endl
    bool waits = false;       // needs a lock that the other worker holds
};

struct RunOptions {
    // When set, receives every step count after the schedule's last
    // preemption at which both workers could go on: where a schedule with
    // one more preemption may switch.
    std::vector<std::uint32_t>* switchPoints = nullptr;
    // When set, the run stops at the first insertion that leaves this text.
    const std::string* target = nullptr;
    // When set, the worker of each step, in place of the schedule: the run
    // switches wherever it changes and stops after the last.
    const std::vector<Worker>* choices = nullptr;
    // Whether to record every step in Outcome::events, with the instances
    // and lock waits.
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
    // Stopped before its end: at the end of the choices, or at an invalid
    // choice.
    bool stopped = false;
    // A choice named a worker that had ended or had to wait for a lock.
    bool invalidChoice = false;
    // A switch point lay after the schedule's last preemption.
    bool couldPreemptMore = false;
    std::uint32_t steps = 0;
    // The schedule the run followed, as `first` and preemptions.
    Schedule schedule;
    // The array when the run ended or stopped.
    std::array<std::uint32_t, kArraySize> values{};
    // Each worker's next step when the run stopped; none once it has ended.
    std::array<std::optional<NextStep>, 2> next;
    // With RunOptions::trace:
    std::vector<Event> events;
    std::vector<Instance> instances;
    std::vector<LockWait> waits;

    // As before any run, keeping the capacity of its buffers for the next.
    void Clear();
};

class Execution : private Tracer {
public:
    explicit Execution(Bodies bodies);
    Execution(const Execution&) = delete;
    Execution& operator=(const Execution&) = delete;
    ~Execution();

    // Runs both workers from the start (initial array, empty output, a fresh
    // random sequence for the multiply worker) under the schedule.
    void Run(const Schedule& schedule, const RunOptions& options, Outcome& outcome);

private:
    struct WorkerState;
    struct State;

    static void WorkerEntry(void* argument);

    std::uint32_t Read(int index) override;
    void Write(int index, std::uint32_t value) override;
    void Insert(std::string_view text) override;
    void WantLock(int lock) override;
    void DropLock(int lock) override;

    void BeforeStep();
    void FollowChoices();
    void FollowSchedule();
    void SwitchTo(Worker worker);
    void Stop();
    bool CanGoOn(Worker worker) const;
    void Finish();

    std::unique_ptr<State> state_;
};

}  // namespace racelab
