#pragma once

// One run of a lesson's threads under a schedule that the caller chooses:
// each thread's own code runs on a fiber of its own, on the traced twins of
// what it shares (traced.h), and before every step the execution decides
// which thread takes it. Everything else about the run is then fixed, so a
// schedule can be replayed exactly. The execution knows threads, steps,
// locks and conditions, and nothing of what a lesson's threads do: the
// lesson's observer watches each run and says what damage it did.
//
// A step is one read or write of a shared cell, one insertion (endl is one
// insertion), taking a lock while holding another, waiting on a condition,
// or notifying one. Taking a lock while holding none is no step of its own:
// it happens with the thread's next step, which is the first that another
// thread could tell from it, and a thread that would have to wait for the
// lock cannot be chosen. Taking a lock while holding another is a step, as
// on real threads: between the two another thread may take the second and
// want the first. When no thread can go on and some have not ended, the
// run ends in a deadlock, an outcome like any other.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "execution/scheduler.h"
#include "execution/traced.h"

namespace racelab {

// A switch from the running thread to another, after `step` steps. With
// two threads it goes to the other thread, whatever `to` says.
struct Switch {
    std::uint32_t step = 0;
    ThreadId to = 0;
    // The running thread could have gone on: a preemption. Otherwise it
    // had to wait or had ended, and more than one other thread could go on,
    // so that which of them runs is the schedule's choice too.
    bool preempts = true;

    bool operator==(const Switch&) const = default;
};

// Who starts, and every switch that is the schedule's choice. Switches
// when a thread ends or must wait, to the next thread after it that can go
// on, follow from the schedule.
struct Schedule {
    ThreadId first = 0;
    std::vector<Switch> switches;  // in the order of their steps

    std::size_t Preemptions() const;
    bool operator==(const Schedule&) const = default;
};

// Fewer preemptions first, then a lower first thread, then earlier
// switches.
bool Simpler(const Schedule& a, const Schedule& b);

// "a first, preempted after steps 12 and 40", the threads named as
// given; with more than two threads each switch names whom it switches to.
std::string Describe(const Schedule& schedule, std::span<const std::string_view> threads);

// A set of a lesson's kinds of damage, each numbered from 0 by the lesson.
class DamageSet {
public:
    template <class Kind>
    void Add(Kind kind)
    {
        bits_ |= Bit(kind);
    }
    template <class Kind>
    bool Has(Kind kind) const
    {
        return (bits_ & Bit(kind)) != 0;
    }
    bool Empty() const { return bits_ == 0; }
    bool operator==(const DamageSet&) const = default;

private:
    template <class Kind>
    static std::uint32_t Bit(Kind kind)
    {
        return std::uint32_t{1} << static_cast<unsigned>(kind);
    }
    std::uint32_t bits_ = 0;
};
inline constexpr std::size_t kMaxKinds = 32;

// One step as a trace records it.
struct Event {
    enum Kind : std::uint8_t { Read, Write, Insert, Lock, Wait, Notify };
    ThreadId thread = 0;
    Kind kind = Read;
    // Read, Write: the cell; Lock: the lock taken; Wait, Notify: the
    // condition.
    std::uint8_t index = 0;
    std::uint8_t locksTaken = 0;  // a bit per lock taken with this step
    std::uint8_t locksLeft = 0;   // a bit per lock left after this step
    // Read: the value read; Write: the value written; Notify: a bit per
    // thread it woke.
    std::uint32_t value = 0;
    std::uint32_t previous = 0;   // Write: the value overwritten
    std::uint32_t textBegin = 0;  // Insert: where its text stands in the output
    std::uint32_t textEnd = 0;
    CodePlace place;  // the line of the thread's code that made the step
    CodePlace call;   // where the thread's body called the helper that made it, if one did
};

// A thread that wanted a lock another held, from the moment it was to
// take its next step until it took it.
struct LockWait {
    ThreadId thread = 0;
    int lock = 0;
    std::uint32_t from = 0;  // steps taken when it began to wait
    // Steps taken when it got the lock; kStillWaiting where the run ended
    // first.
    std::uint32_t until = kStillWaiting;

    static constexpr std::uint32_t kStillWaiting = ~std::uint32_t{0};
};

// The step a thread is about to take, when the run stops before it.
struct NextStep {
    Event::Kind kind = Event::Read;
    std::uint8_t index = 0;
    std::uint32_t value = 0;  // Write: the value it will write
    std::string text;         // Insert: "\n" for endl
    bool waits = false;       // cannot go on: it needs a lock another holds, or sleeps
    // Asleep on condition `index`, not yet notified: its step was the
    // wait. Once notified, it goes on from there.
    bool asleep = false;
    // The lock it waits for, -1 for none, and the thread that holds it.
    int lock = -1;
    ThreadId holder = 0;
    CodePlace place;  // as Event's; where a thread that waits for a lock waits, its guard
    CodePlace call;
};

// A thread that could not go on when the run ended in a deadlock.
struct Blocked {
    ThreadId thread = 0;
    // Asleep on condition `id`; otherwise waiting for lock `id`, which
    // `holder` holds.
    bool asleep = false;
    std::uint8_t id = 0;
    ThreadId holder = 0;
    CodePlace place;  // the guard or the wait where it stands
};

// Watches a run step by step and says, when the run ends, what damage it
// did: a lesson's own judgement, which the execution only carries.
struct StepSeen {
    ThreadId thread = 0;
    Event::Kind kind = Event::Read;
    int index = 0;
    std::uint32_t value = 0;
    std::uint32_t previous = 0;  // Write: the value overwritten
    std::string_view text;       // Insert: as inserted, "\n" for endl
    std::uint32_t step = 0;      // steps taken before it
};

struct Outcome;

class RunObserver {
public:
    virtual ~RunObserver() = default;
    // A run begins.
    virtual void Start() = 0;
    // A step was taken.
    virtual void Step(const StepSeen& step) = 0;
    // The run has ended, every thread done or in a deadlock: sets the
    // outcome's damage and whether its invariant held.
    virtual void End(Outcome& outcome) = 0;

    // A copy of the observer as it stands, for a copy of the run; none
    // where the observer cannot be copied, and then runs are not copied.
    virtual std::unique_ptr<RunObserver> Copy() const { return nullptr; }
    // Takes on what `other`, a copy of this kind of observer, had seen.
    virtual void Assign(const RunObserver& other) = 0;
};

// An observer that can be copied: all it has seen is in its members.
template <class Derived>
class CopyableObserver : public RunObserver {
public:
    std::unique_ptr<RunObserver> Copy() const override
    {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
    void Assign(const RunObserver& other) override
    {
        static_cast<Derived&>(*this) = static_cast<const Derived&>(other);
    }
};

// What the program's main thread does once its workers have ended, or
// once it found them deadlocked: what it prints then, from the cells as
// the workers left them. It runs after the run, with no steps of its own.
using Epilogue = void (*)(Tracer& tracer, bool deadlocked);

// What a run needs: a body for each thread, the shared cells' values when
// it starts, the lesson's observer, and the main thread's epilogue.
struct Setup {
    std::vector<Body> bodies;
    std::vector<std::uint32_t> initial;
    std::unique_ptr<RunObserver> (*observer)() = nullptr;
    Epilogue epilogue = nullptr;
};

struct RunOptions {
    // When set, the run stops at the first insertion that leaves this text.
    const std::string* target = nullptr;
    // Whether to record every step in Outcome::events, with the lock waits.
    bool trace = false;  // Whether each Moment, and the outcome at the end, carries the run's
    // state (Moment::state).
    bool stateKeys = false;
};

struct Outcome {
    std::string output;
    DamageSet damage;
    // The lesson's invariant held throughout (its observer says which).
    bool invariantHeld = true;
    // Stopped at the first insertion that left the target text.
    bool leftTarget = false;
    // Stopped before its end: where the scheduler stopped it, or at an
    // invalid choice, or at the first insertion that left the target.
    bool stopped = false;
    // The scheduler named a thread that had ended or could not go on.
    bool invalidChoice = false;
    std::uint32_t steps = 0;
    // With RunOptions::stateKeys, the state where the run ended or stopped.
    TextHash state;
    // The schedule the run followed: who started, and every switch that
    // was the scheduler's choice.
    Schedule schedule;
    // The cells when the run ended or stopped.
    std::vector<std::uint32_t> values;
    // Each thread's next step when the run stopped or deadlocked; none once
    // it has ended.
    std::array<std::optional<NextStep>, kMaxThreads> next;
    // Not empty when the run ended in a deadlock: each thread that had not
    // ended, and what it waits for.
    std::vector<Blocked> deadlock;
    // With RunOptions::trace:
    std::vector<Event> events;
    std::vector<LockWait> waits;

    // Every thread ended, or the run deadlocked: nothing more can happen.
    bool Ended() const { return !stopped; }
    // As before any run, keeping the capacity of its buffers for the next.
    void Clear();
};

// A run copied before a step where other runs branch off from it
// (Scheduler::Branches): a run that begins alike goes on from the copy
// rather than running its beginning again. The copy holds the threads'
// stacks as they stood, so what their frames point to must be the same
// for the run that goes on: the execution's own state, never the outcome,
// scheduler or options of the run that was copied.
class RunCopy {
public:
    RunCopy();
    RunCopy(RunCopy&&) noexcept;
    RunCopy& operator=(RunCopy&&) noexcept;
    ~RunCopy();

    // The steps taken before the copy was made.
    std::uint32_t Step() const;

private:
    friend class Execution;
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

// The copies made of one run, in the order of their steps; their memory is
// kept for the next run's.
class RunCopies {
public:
    std::size_t Size() const { return used_; }
    const RunCopy& operator[](std::size_t i) const { return copies_[i]; }

private:
    friend class Execution;
    std::vector<RunCopy> copies_;
    std::size_t used_ = 0;
};

class Execution final : private Tracer {
public:
    explicit Execution(const Setup& setup);
    Execution(const Execution&) = delete;
    Execution& operator=(const Execution&) = delete;
    ~Execution();

    std::size_t Threads() const;
    // Whether runs are copied when asked: this system's fibers and the
    // lesson's observer can be copied.
    bool CopiesRuns() const;

    // Runs every thread from the start (the cells' initial values, an empty
    // output, a fresh random sequence for each thread), the scheduler
    // choosing who runs next.
    void Run(Scheduler& scheduler, const RunOptions& options, Outcome& outcome);
    // The same under a schedule (FollowSchedule).
    void Run(const Schedule& schedule, const RunOptions& options, Outcome& outcome);
    // The same, going on from `from`, a copy of an earlier run of this
    // execution, when given: the scheduler must stand where that run's
    // stood (FollowSchedule's `taken`), and decides again before the
    // copy's step. And, when `copies` is given and this system and the
    // lesson's observer allow it, copies this run wherever the scheduler
    // says that others branch off (its copies of an earlier run are
    // dropped). Where copies cannot be made, `copies` stays empty.
    void Run(Scheduler& scheduler, const RunOptions& options, Outcome& outcome, const RunCopy* from,
             RunCopies* copies);

private:
    struct ThreadState;
    struct State;

    static void ThreadEntry(void* argument);

    std::uint32_t Read(int cell, CodePlace place) override;
    void Write(int cell, std::uint32_t value, CodePlace place) override;
    void Insert(std::string_view text, CodePlace place) override;
    void WantLock(int lock, CodePlace place) override;
    void DropLock(int lock) override;
    void Wait(int condition, int lock, CodePlace place) override;
    void Notify(int condition, bool all, CodePlace place) override;
    void Enter(CodePlace call) override;
    void Leave() override;

    void BeforeStep();
    void Contend();
    Event* TakeStep(Event::Kind kind);
    Event* Record(Event::Kind kind, unsigned taken);
    // Tells the lesson's observer of the step just taken; fills in its
    // thread and number. The step comes by reference, built in the caller's
    // frame: passed by value it would not fit the registers, and reading it
    // back whole from the stack stalls each step.
    void Observe(StepSeen& seen);
    void Copy();
    void GoOnFrom(const RunCopy& copy);
    std::optional<ThreadId> Decide();
    TextHash StateKey() const;
    ThreadId NextAfter(ThreadId thread) const;
    void SwitchAway();
    void SwitchTo(ThreadId thread);
    void Stop();
    void Deadlock();
    void NoteNextSteps();
    bool CanGoOn(ThreadId thread) const;
    void Finish();

    std::unique_ptr<State> state_;
};

}  // namespace racelab
