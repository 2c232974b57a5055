#include "execution/execution.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "execution/fiber.h"

namespace racelab {

namespace {

unsigned Bit(int lock)
{
    return 1u << static_cast<unsigned>(lock);
}

int LowestBit(unsigned bits)
{
    int bit = 0;
    while ((bits & Bit(bit)) == 0)
        ++bit;
    return bit;
}

[[noreturn]] void Misuse(const char* what)
{
    std::fprintf(stderr, "racelab: a thread %s\n", what);
    std::abort();
}

// The step a thread is about to take, as it stands on its own stack while
// the thread is suspended before it.
struct Pending {
    Event::Kind kind = Event::Read;
    int index = 0;
    std::uint32_t value = 0;
    std::string_view text;
    CodePlace place;
};

// How deep a thread's helpers may call one another.
constexpr std::size_t kMostCalls = 4;

// What a thread has done in the run under way; a run starts from {}.
struct Progress {
    bool finished = false;
    unsigned wants = 0;  // a bit per lock whose guard it is inside
    unsigned holds = 0;
    int asleepOn = -1;     // the condition it sleeps on, until notified
    bool waiting = false;  // a LockWait is open
    Pending pending;
    std::array<CodePlace, kMaxLocks> guards{};  // where the guard of each lock it wants stands
    std::array<CodePlace, kMostCalls> calls{};  // the helpers' calls under way, outermost first
    std::size_t depth = 0;
    std::int32_t lastEvent = -1;  // its latest step in the trace
    HashBuilder history;          // with RunOptions::stateKeys: its steps and what they read
};

}  // namespace

std::size_t Schedule::Preemptions() const
{
    return static_cast<std::size_t>(std::count_if(switches.begin(), switches.end(),
                                                  [](const Switch& s) { return s.preempts; }));
}

bool Simpler(const Schedule& a, const Schedule& b)
{
    if (a.Preemptions() != b.Preemptions())
        return a.Preemptions() < b.Preemptions();
    if (a.first != b.first)
        return a.first < b.first;
    return std::lexicographical_compare(a.switches.begin(), a.switches.end(), b.switches.begin(),
                                        b.switches.end(), [](const Switch& x, const Switch& y) {
                                            return x.step != y.step ? x.step < y.step : x.to < y.to;
                                        });
}

std::string Describe(const Schedule& schedule, std::span<const std::string_view> threads)
{
    const auto name = [&](ThreadId thread) {
        return thread < threads.size() ? std::string(threads[thread]) : std::to_string(thread);
    };
    std::string text = name(schedule.first) + " first, ";
    const auto& switches = schedule.switches;
    if (switches.empty())
        return text + "no preemption";
    if (threads.size() <= 2) {
        text += "preempted after step";
        text += switches.size() > 1 ? "s " : " ";
        for (std::size_t i = 0; i < switches.size(); ++i) {
            if (i > 0)
                text += i + 1 == switches.size() ? " and " : ", ";
            text += std::to_string(switches[i].step);
        }
        return text;
    }
    for (std::size_t i = 0; i < switches.size(); ++i) {
        if (i > 0)
            text += i + 1 == switches.size() ? " and " : ", ";
        text += (switches[i].preempts ? "preempted after step " : "after step ") +
            std::to_string(switches[i].step) + " for " + name(switches[i].to);
    }
    return text;
}

void Outcome::Clear()
{
    output.clear();
    damage = {};
    invariantHeld = true;
    leftTarget = false;
    stopped = false;
    state = {};
    invalidChoice = false;
    steps = 0;
    values.clear();
    next = {};
    deadlock.clear();
    events.clear();
    waits.clear();
}

struct Execution::ThreadState : Progress {
    Execution* execution = nullptr;
    ThreadId id = 0;
    Fiber fiber;

    unsigned Needs() const { return wants & ~holds; }
};

namespace {

// The run under way, but for the threads' own progress; each run starts
// from a fresh one.
struct RunState {
    Scheduler* scheduler = nullptr;
    std::uint32_t askAt = 0;  // the scheduler's AskAt()
    const RunOptions* options = nullptr;
    Outcome* outcome = nullptr;
    ThreadId running = 0;  // the thread that takes the next step
    ThreadId onFiber = 0;  // the thread whose code runs now
    bool priming = false;
    bool stopped = false;
    bool deadlocked = false;
    std::array<std::vector<ThreadId>, kMaxConditions> sleepers;  // longest asleep first
    RunCopies* copies = nullptr;  // where the run is copied, when it is
    bool copyDue = false;         // the running thread waits to be copied
    bool fromCopy = false;        // the run goes on from a copy, and decides again
};

}  // namespace

struct Execution::State : RunState {
    State(Execution& execution, const Setup& setup)
        : bodies(setup.bodies), initial(setup.initial), epilogue(setup.epilogue),
          observer(setup.observer != nullptr ? setup.observer() : nullptr), threads(bodies.size())
    {
        for (std::size_t i = 0; i < threads.size(); ++i) {
            threads[i].execution = &execution;
            threads[i].id = static_cast<ThreadId>(i);
        }
        copyable = Fiber::CanCopy() && (observer == nullptr || observer->Copy() != nullptr);
    }

    std::vector<Body> bodies;
    std::vector<std::uint32_t> initial;
    Epilogue epilogue;
    bool inEpilogue = false;  // the main thread prints, after the run
    std::unique_ptr<RunObserver> observer;
    bool copyable = false;  // the fibers and the observer can be copied
    std::vector<ThreadState> threads;
    std::vector<std::uint32_t> values;
    unsigned held = 0;  // a bit per lock that some thread holds
    std::array<runtime::RandomSequence, kMaxThreads> random;

    ThreadState& Of(ThreadId id) { return threads[id]; }
    const ThreadState& Of(ThreadId id) const { return threads[id]; }
    ThreadState& Executing() { return Of(onFiber); }
    // The locks of `locks` that another thread than `thread` holds: at
    // most one thread holds each lock.
    unsigned HeldByOthers(ThreadId thread, unsigned locks) const
    {
        return held & ~threads[thread].holds & locks;
    }
    void Take(ThreadState& thread, unsigned locks)
    {
        thread.holds |= locks;
        held |= locks;
    }
    void Leave(ThreadState& thread, unsigned locks)
    {
        thread.holds &= ~locks;
        held &= ~locks;
    }
    std::optional<ThreadId> Holder(int lock) const
    {
        for (const ThreadState& thread : threads)
            if ((thread.holds & Bit(lock)) != 0)
                return thread.id;
        return std::nullopt;
    }
};

// All of a run but the threads' own code, which the fibers' images hold,
// and the scheduler, which the next run brings.
struct RunCopy::Parts {
    const Execution* of = nullptr;
    std::uint32_t steps = 0;
    ThreadId running = 0;
    std::array<std::vector<ThreadId>, kMaxConditions> sleepers;
    std::vector<std::uint32_t> values;
    unsigned held = 0;
    std::array<runtime::RandomSequence, kMaxThreads> random;
    std::vector<Progress> progress;
    std::vector<Fiber::Image> fibers;
    std::unique_ptr<RunObserver> observer;
    std::string output;
    Schedule schedule;
    std::vector<Event> events;
    std::vector<LockWait> waits;
};

RunCopy::RunCopy() = default;
RunCopy::RunCopy(RunCopy&&) noexcept = default;
RunCopy& RunCopy::operator=(RunCopy&&) noexcept = default;
RunCopy::~RunCopy() = default;

std::uint32_t RunCopy::Step() const
{
    return parts_->steps;
}

Execution::Execution(const Setup& setup) : state_(std::make_unique<State>(*this, setup))
{
    if (state_->threads.empty() || state_->threads.size() > kMaxThreads)
        Misuse("count is out of range: a lesson has one to four threads");
}

Execution::~Execution() = default;

std::size_t Execution::Threads() const
{
    return state_->threads.size();
}

bool Execution::CopiesRuns() const
{
    return state_->copyable;
}

void Execution::ThreadEntry(void* argument)
{
    ThreadState& thread = *static_cast<ThreadState*>(argument);
    State& s = *thread.execution->state_;
    s.bodies[thread.id](*thread.execution, s.random[thread.id]);
    thread.finished = true;
    if (s.priming)
        thread.fiber.Suspend();  // never resumed: it ended before its first step
    thread.execution->SwitchAway();
    thread.fiber.Suspend();  // never resumed: the run ends without it
}

bool Execution::CanGoOn(ThreadId id) const
{
    const ThreadState& thread = state_->Of(id);
    return !thread.finished && thread.asleepOn < 0 && state_->HeldByOthers(id, thread.Needs()) == 0;
}

ThreadId Execution::NextAfter(ThreadId thread) const
{
    const std::size_t count = state_->threads.size();
    for (std::size_t i = 1; i <= count; ++i) {
        const auto next = static_cast<ThreadId>((thread + i) % count);
        if (CanGoOn(next))
            return next;
    }
    return thread;
}

void Execution::SwitchTo(ThreadId thread)
{
    State& s = *state_;
    s.running = thread;
    s.Executing().fiber.Suspend();
}

void Execution::NoteNextSteps()
{
    State& s = *state_;
    for (ThreadState& thread : s.threads) {
        auto& next = s.outcome->next[thread.id];
        if (thread.finished) {
            next.reset();
            continue;
        }
        const Pending& pending = thread.pending;
        const unsigned blocking = s.HeldByOthers(thread.id, thread.Needs());
        NextStep step;
        step.kind = pending.kind;
        step.index = static_cast<std::uint8_t>(pending.index);
        step.value = pending.value;
        step.text = pending.text;
        step.waits = !CanGoOn(thread.id);
        step.asleep = thread.asleepOn >= 0;
        step.place = pending.place;
        if (thread.depth > 0)
            step.call = thread.calls[0];
        if (blocking != 0) {
            step.lock = LowestBit(blocking);
            step.holder = *s.Holder(step.lock);
            step.place = thread.guards[static_cast<std::size_t>(step.lock)];
        }
        next = std::move(step);
    }
    s.outcome->values = s.values;
    if (s.options->stateKeys)
        s.outcome->state = StateKey();
}

void Execution::Stop()
{
    State& s = *state_;
    s.stopped = true;
    s.outcome->stopped = true;
    NoteNextSteps();
    s.Executing().fiber.Suspend();  // never resumed: the run ends here
}

void Execution::Deadlock()
{
    State& s = *state_;
    s.deadlocked = true;
    for (const ThreadState& thread : s.threads) {
        if (thread.finished)
            continue;
        Blocked blocked;
        blocked.thread = thread.id;
        if (thread.asleepOn >= 0) {
            blocked.asleep = true;
            blocked.id = static_cast<std::uint8_t>(thread.asleepOn);
            blocked.place = thread.pending.place;
        } else {
            const int lock = LowestBit(s.HeldByOthers(thread.id, thread.Needs()));
            blocked.id = static_cast<std::uint8_t>(lock);
            blocked.holder = *s.Holder(lock);
            blocked.place = thread.guards[static_cast<std::size_t>(lock)];
        }
        s.outcome->deadlock.push_back(blocked);
    }
    s.Executing().fiber.Suspend();  // never resumed: no thread can go on
}

std::optional<ThreadId> Execution::Decide()
{
    State& s = *state_;
    Moment moment;
    moment.step = s.outcome->steps;
    moment.threads = s.threads.size();
    moment.running = s.onFiber;
    for (const ThreadState& thread : s.threads)
        if (CanGoOn(thread.id))
            moment.canGoOn |= 1u << thread.id;
    moment.next = NextAfter(s.onFiber);
    if (s.options->stateKeys)
        moment.state = StateKey();
    if (moment.canGoOn == 0) {
        if (std::all_of(s.threads.begin(), s.threads.end(),
                        [](const ThreadState& thread) { return thread.finished; }))
            return std::nullopt;
        Deadlock();
    }
    const std::optional<ThreadId> chosen = s.scheduler->Next(moment);
    s.askAt = s.scheduler->AskAt();
    if (!chosen)
        Stop();
    if (*chosen >= moment.threads || !moment.CanGoOn(*chosen)) {
        s.outcome->invalidChoice = true;
        Stop();
    }
    // A switch is the scheduler's choice where the running thread could go
    // on, or where it could not and another than the next was chosen.
    const bool preempts = moment.RunningCanGoOn();
    if (*chosen != moment.running && (preempts || *chosen != moment.next))
        s.outcome->schedule.switches.push_back({moment.step, *chosen, preempts});
    return chosen;
}

void Execution::SwitchAway()
{
    if (const auto next = Decide())
        SwitchTo(*next);
}

void Execution::BeforeStep()
{
    State& s = *state_;
    // Most steps: the run is past its priming, the scheduler has nothing to
    // decide before them, and the running thread needs no lock that another
    // holds. Kept small, so that each step inlines it.
    const ThreadState& running = s.Executing();
    if (!s.priming && s.outcome->steps < s.askAt &&
        s.HeldByOthers(running.id, running.Needs()) == 0)
        return;
    Contend();
}

void Execution::Contend()
{
    State& s = *state_;
    if (s.priming)
        s.Executing().fiber.Suspend();  // poised at its first step; the run proper starts next
    for (;;) {
        const ThreadId me = s.onFiber;
        const ThreadId next = *Decide();  // some thread can go on, or the run ended there
        if (s.copies != nullptr && s.scheduler->Branches()) {
            // Copied with every thread suspended; a run that goes on from
            // the copy comes back here and decides again, under its own
            // scheduler.
            s.copyDue = true;
            s.Executing().fiber.Suspend();
            if (std::exchange(s.fromCopy, false))
                continue;
        }
        if (next == me)
            return;
        ThreadState& thread = s.Of(me);
        const unsigned blocking = s.HeldByOthers(me, thread.Needs());
        if (s.options->trace && blocking != 0 && !thread.waiting) {
            s.outcome->waits.push_back({me, LowestBit(blocking), s.outcome->steps});
            thread.waiting = true;
        }
        SwitchTo(next);
    }
}

Event* Execution::TakeStep(Event::Kind kind)
{
    State& s = *state_;
    ThreadState& thread = s.Executing();
    const unsigned taken = thread.Needs();
    if (taken != 0 || thread.waiting || s.options->trace)
        return Record(kind, taken);
    ++s.outcome->steps;
    return nullptr;
}

Event* Execution::Record(Event::Kind kind, unsigned taken)
{
    State& s = *state_;
    ThreadState& thread = s.Executing();
    if (taken != 0)
        s.Take(thread, taken);
    if (thread.waiting) {
        for (auto wait = s.outcome->waits.rbegin(); wait != s.outcome->waits.rend(); ++wait) {
            if (wait->thread == thread.id) {
                wait->until = s.outcome->steps;
                break;
            }
        }
        thread.waiting = false;
    }
    ++s.outcome->steps;
    if (!s.options->trace)
        return nullptr;
    Event& event = s.outcome->events.emplace_back();
    event.thread = thread.id;
    event.kind = kind;
    event.locksTaken = static_cast<std::uint8_t>(taken);
    event.place = thread.pending.place;
    if (thread.depth > 0)
        event.call = thread.calls[0];
    thread.lastEvent = static_cast<std::int32_t>(s.outcome->events.size() - 1);
    return &event;
}

namespace {

StepSeen Seen(Event::Kind kind, int index = 0, std::uint32_t value = 0, std::uint32_t previous = 0,
              std::string_view text = {})
{
    StepSeen seen;
    seen.kind = kind;
    seen.index = index;
    seen.value = value;
    seen.previous = previous;
    seen.text = text;
    return seen;
}

}  // namespace

void Execution::Observe(StepSeen& seen)
{
    State& s = *state_;
    if (s.options->stateKeys)
        s.Executing().history.Add(seen.kind | static_cast<std::uint64_t>(seen.index) << 8 |
                                  static_cast<std::uint64_t>(seen.value) << 32);
    if (s.observer == nullptr)
        return;
    seen.thread = s.onFiber;
    seen.step = s.outcome->steps - 1;
    s.observer->Step(seen);
}

TextHash Execution::StateKey() const
{
    const State& s = *state_;
    HashBuilder key;
    key.Add(s.onFiber);
    for (const ThreadState& thread : s.threads)
        key.Add(thread.history.Hash())
            .Add(static_cast<std::uint64_t>(thread.finished) | std::uint64_t{thread.wants} << 8 |
                 std::uint64_t{thread.holds} << 16 |
                 static_cast<std::uint64_t>(thread.asleepOn + 1) << 24);
    for (const auto& sleepers : s.sleepers) {
        key.Add(sleepers.size());
        for (const ThreadId thread : sleepers)
            key.Add(thread);
    }
    for (const std::uint32_t value : s.values)
        key.Add(value);
    return key.Add(HashText(s.outcome->output)).Hash();
}

std::uint32_t Execution::Read(int cell, CodePlace place)
{
    State& s = *state_;
    if (s.inEpilogue)
        return s.values[static_cast<std::size_t>(cell)];
    s.Executing().pending = {Event::Read, cell, 0, {}, place};
    BeforeStep();
    const std::uint32_t value = s.values[static_cast<std::size_t>(cell)];
    if (Event* event = TakeStep(Event::Read)) {
        event->index = static_cast<std::uint8_t>(cell);
        event->value = value;
    }
    StepSeen seen = Seen(Event::Read, cell, value);
    Observe(seen);
    return value;
}

void Execution::Write(int cell, std::uint32_t value, CodePlace place)
{
    State& s = *state_;
    s.Executing().pending = {Event::Write, cell, value, {}, place};
    BeforeStep();
    std::uint32_t& stored = s.values[static_cast<std::size_t>(cell)];
    const std::uint32_t previous = stored;
    if (Event* event = TakeStep(Event::Write)) {
        event->index = static_cast<std::uint8_t>(cell);
        event->value = value;
        event->previous = previous;
    }
    stored = value;
    StepSeen seen = Seen(Event::Write, cell, value, previous);
    Observe(seen);
}

void Execution::Insert(std::string_view text, CodePlace place)
{
    State& s = *state_;
    const auto append = [](std::string& output, std::string_view inserted) {
        // Text mode, as on the console: a line feed goes out as CR LF.
        for (const char c : inserted) {
            if (c == '\n')
                output += '\r';
            output += c;
        }
    };
    if (s.inEpilogue) {
        append(s.outcome->output, text);
        return;
    }
    s.Executing().pending = {Event::Insert, 0, 0, text, place};
    BeforeStep();
    // Only now: a run that goes on from a copy made before the step has an
    // outcome of its own.
    std::string& output = s.outcome->output;
    const std::size_t begin = output.size();
    append(output, text);
    if (Event* event = TakeStep(Event::Insert)) {
        event->textBegin = static_cast<std::uint32_t>(begin);
        event->textEnd = static_cast<std::uint32_t>(output.size());
    }
    StepSeen seen = Seen(Event::Insert, 0, 0, 0, text);
    Observe(seen);
    if (const std::string* target = s.options->target) {
        const std::string_view inserted = std::string_view(output).substr(begin);
        if (output.size() > target->size() ||
            std::string_view(*target).substr(begin, inserted.size()) != inserted) {
            s.outcome->leftTarget = true;
            s.stopped = true;
            s.Executing().fiber.Suspend();  // never resumed: the run ends here
        }
    }
}

void Execution::WantLock(int lock, CodePlace place)
{
    State& s = *state_;
    ThreadState& thread = s.Executing();
    if ((thread.wants & Bit(lock)) != 0)
        Misuse("took a lock it already had");
    thread.guards[static_cast<std::size_t>(lock)] = place;
    if (thread.holds == 0 && thread.Needs() == 0) {
        thread.wants |= Bit(lock);  // taken with the thread's next step
        return;
    }
    // A lock taken while the thread holds another is a step of its own; a
    // guard before this one whose lock still waits for a step is taken
    // first, in a step of its own.
    if (thread.Needs() != 0) {
        const int earlier = LowestBit(thread.Needs());
        thread.pending = {
            Event::Lock, earlier, 0, {}, thread.guards[static_cast<std::size_t>(earlier)]};
        BeforeStep();
        if (Event* event = TakeStep(Event::Lock))
            event->index = static_cast<std::uint8_t>(earlier);
        StepSeen seen = Seen(Event::Lock, earlier);
        Observe(seen);
    }
    s.Executing().wants |= Bit(lock);
    s.Executing().pending = {Event::Lock, lock, 0, {}, place};
    BeforeStep();
    if (Event* event = TakeStep(Event::Lock))
        event->index = static_cast<std::uint8_t>(lock);
    StepSeen seen = Seen(Event::Lock, lock);
    Observe(seen);
}

void Execution::DropLock(int lock)
{
    State& s = *state_;
    ThreadState& thread = s.Executing();
    thread.wants &= ~Bit(lock);
    if ((thread.holds & Bit(lock)) == 0)
        return;
    s.Leave(thread, Bit(lock));
    if (s.options->trace && thread.lastEvent >= 0)
        s.outcome->events[static_cast<std::size_t>(thread.lastEvent)].locksLeft |=
            static_cast<std::uint8_t>(Bit(lock));
}

void Execution::Wait(int condition, int lock, CodePlace place)
{
    State& s = *state_;
    s.Executing().pending = {Event::Wait, condition, 0, {}, place};
    BeforeStep();
    Event* event = TakeStep(Event::Wait);
    ThreadState& thread = s.Executing();
    if ((thread.holds & Bit(lock)) == 0)
        Misuse("waited on a condition without holding the lock it names");
    // It leaves the lock, whose guard still stands: it wants it again.
    s.Leave(thread, Bit(lock));
    if (event != nullptr) {
        event->index = static_cast<std::uint8_t>(condition);
        event->locksLeft = static_cast<std::uint8_t>(event->locksLeft | Bit(lock));
    }
    thread.asleepOn = condition;
    s.sleepers[static_cast<std::size_t>(condition)].push_back(thread.id);
    StepSeen seen = Seen(Event::Wait, condition);
    Observe(seen);
    SwitchAway();
    // Notified and chosen: it takes the lock again with its next step.
}

void Execution::Notify(int condition, bool all, CodePlace place)
{
    State& s = *state_;
    s.Executing().pending = {Event::Notify, condition, 0, {}, place};
    BeforeStep();
    auto& sleepers = s.sleepers[static_cast<std::size_t>(condition)];
    std::uint32_t woken = 0;
    const std::size_t wake = all ? sleepers.size() : std::min<std::size_t>(1, sleepers.size());
    for (std::size_t i = 0; i < wake; ++i) {
        s.Of(sleepers[i]).asleepOn = -1;
        woken |= 1u << sleepers[i];
    }
    sleepers.erase(sleepers.begin(), sleepers.begin() + static_cast<std::ptrdiff_t>(wake));
    if (Event* event = TakeStep(Event::Notify)) {
        event->index = static_cast<std::uint8_t>(condition);
        event->value = woken;
    }
    StepSeen seen = Seen(Event::Notify, condition, woken);
    Observe(seen);
}

void Execution::Enter(CodePlace call)
{
    ThreadState& thread = state_->Executing();
    if (thread.depth < kMostCalls)
        thread.calls[thread.depth] = call;
    ++thread.depth;
}

void Execution::Leave()
{
    ThreadState& thread = state_->Executing();
    if (thread.depth > 0)
        --thread.depth;
}

void Execution::Finish()
{
    State& s = *state_;
    NoteNextSteps();
    if (s.observer != nullptr)
        s.observer->End(*s.outcome);
    if (s.epilogue != nullptr) {
        s.inEpilogue = true;
        s.epilogue(*this, !s.outcome->deadlock.empty());
        s.inEpilogue = false;
    }
}

void Execution::Run(const Schedule& schedule, const RunOptions& options, Outcome& outcome)
{
    FollowSchedule scheduler(schedule);
    Run(scheduler, options, outcome);
}

void Execution::Run(Scheduler& scheduler, const RunOptions& options, Outcome& outcome)
{
    Run(scheduler, options, outcome, nullptr, nullptr);
}

void Execution::Copy()
{
    State& s = *state_;
    RunCopies& copies = *s.copies;
    if (copies.used_ == copies.copies_.size())
        copies.copies_.emplace_back().parts_ = std::make_unique<RunCopy::Parts>();
    RunCopy::Parts& copy = *copies.copies_[copies.used_++].parts_;
    copy.of = this;
    copy.steps = s.outcome->steps;
    copy.running = s.running;
    copy.sleepers = s.sleepers;
    copy.values = s.values;
    copy.held = s.held;
    copy.random = s.random;
    copy.progress.resize(s.threads.size());
    copy.fibers.resize(s.threads.size());
    for (std::size_t i = 0; i < s.threads.size(); ++i) {
        copy.progress[i] = s.threads[i];
        s.threads[i].fiber.Save(copy.fibers[i]);
    }
    if (s.observer != nullptr) {
        if (copy.observer != nullptr)
            copy.observer->Assign(*s.observer);
        else
            copy.observer = s.observer->Copy();
    }
    copy.output = s.outcome->output;
    copy.schedule = s.outcome->schedule;
    copy.events = s.outcome->events;
    copy.waits = s.outcome->waits;
}

void Execution::GoOnFrom(const RunCopy& from)
{
    State& s = *state_;
    const RunCopy::Parts& copy = *from.parts_;
    if (copy.of != this) {
        std::fputs("racelab: a run went on from a copy of another execution's\n", stderr);
        std::abort();
    }
    s.running = s.onFiber = copy.running;
    s.sleepers = copy.sleepers;
    s.values = copy.values;
    s.held = copy.held;
    s.random = copy.random;
    for (std::size_t i = 0; i < s.threads.size(); ++i) {
        static_cast<Progress&>(s.threads[i]) = copy.progress[i];
        s.threads[i].fiber.Restore(copy.fibers[i]);
    }
    if (s.observer != nullptr)
        s.observer->Assign(*copy.observer);
    s.outcome->output = copy.output;
    s.outcome->steps = copy.steps;
    s.outcome->schedule = copy.schedule;
    s.outcome->events = copy.events;
    s.outcome->waits = copy.waits;
    s.fromCopy = true;
}

void Execution::Run(Scheduler& scheduler, const RunOptions& options, Outcome& outcome,
                    const RunCopy* from, RunCopies* copies)
{
    State& s = *state_;
    static_cast<RunState&>(s) = RunState{};
    s.scheduler = &scheduler;
    s.askAt = scheduler.AskAt();
    s.options = &options;
    s.outcome = &outcome;
    if (copies != nullptr) {
        copies->used_ = 0;
        if (s.copyable)
            s.copies = copies;
    }
    outcome.Clear();

    Tracer*& current = Tracer::Current();
    Tracer* const outer = current;
    current = this;
    if (from != nullptr) {
        GoOnFrom(*from);
    } else {
        s.values = s.initial;
        s.held = 0;
        for (auto& random : s.random)
            random = {};
        outcome.schedule = {scheduler.First(), {}};
        if (s.observer != nullptr)
            s.observer->Start();
        for (ThreadState& thread : s.threads) {
            static_cast<Progress&>(thread) = {};
            thread.fiber.Reset(&Execution::ThreadEntry, &thread);
        }

        // Each thread runs up to its first step, which shows whether that
        // step would need a lock; nothing a thread does before it can be
        // seen.
        s.priming = true;
        for (ThreadState& thread : s.threads) {
            s.running = s.onFiber = thread.id;
            thread.fiber.Resume();
        }
        s.priming = false;
        s.running =
            outcome.schedule.first < s.threads.size() ? outcome.schedule.first : ThreadId{0};
    }

    while (!s.stopped && !s.deadlocked) {
        ThreadState& thread = s.Of(s.running);
        if (thread.finished) {
            const ThreadId next = NextAfter(thread.id);
            if (next == thread.id)
                break;  // every thread has ended
            s.running = next;
            continue;
        }
        s.onFiber = thread.id;
        thread.fiber.Resume();
        if (std::exchange(s.copyDue, false))
            Copy();  // and the same thread goes on
    }
    current = outer;
    if (!s.stopped)
        Finish();
}

}  // namespace racelab
