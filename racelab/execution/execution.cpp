#include "execution/execution.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "array_steps.h"
#include "execution/fiber.h"
#include "printed_lines.h"

namespace racelab {

namespace {

enum class Line : std::uint8_t { None, Unsorted, Sorted, Multiplied, Started };
constexpr int kLines = static_cast<int>(printed::kLines);
constexpr std::size_t kNever = static_cast<std::size_t>(-1);

// The text that begins each line, by Line.
constexpr std::array<std::string_view, kLines + 1> kPrefixes{
    {{}, prefixes::kUnsorted, prefixes::kSorted, prefixes::kMultiplied, prefixes::kStarted}};

bool IsArrayLine(Line line)
{
    return line == Line::Unsorted || line == Line::Sorted || line == Line::Multiplied;
}

// Every value an element can hold (an initial value doubled 0 to
// kDoublings times, modulo 2^32), sorted, and beside each value one way it
// comes about.
struct PossibleValues {
    std::vector<std::uint32_t> values;
    std::vector<Lineage> lineages;

    static const PossibleValues& All()
    {
        static const PossibleValues all = [] {
            std::vector<std::pair<std::uint32_t, Lineage>> entries;
            for (std::size_t origin = 0; origin < kArraySize; ++origin) {
                std::uint32_t value = kInitialValues[origin];
                for (int doublings = 0; doublings <= kDoublings; ++doublings, value *= 2u)
                    entries.push_back({value,
                                       {static_cast<std::uint8_t>(origin),
                                        static_cast<std::uint8_t>(doublings)}});
            }
            std::stable_sort(entries.begin(), entries.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            PossibleValues table;
            for (const auto& [value, lineage] : entries) {
                table.values.push_back(value);
                table.lineages.push_back(lineage);
            }
            return table;
        }();
        return all;
    }
};

unsigned Bit(int lock)
{
    return 1u << static_cast<unsigned>(lock);
}

// The step a worker is about to take, as it stands on its own stack while
// the worker is suspended before it.
struct Pending {
    Event::Kind kind = Event::Read;
    int index = 0;
    std::uint32_t value = 0;
    std::string_view text;
};

}  // namespace

bool IsPossibleValue(std::uint32_t value)
{
    return !LineagesOf(value).empty();
}

std::span<const Lineage> LineagesOf(std::uint32_t value)
{
    const PossibleValues& all = PossibleValues::All();
    const auto [begin, end] = std::equal_range(all.values.begin(), all.values.end(), value);
    return std::span<const Lineage>(all.lineages)
        .subspan(static_cast<std::size_t>(begin - all.values.begin()),
                 static_cast<std::size_t>(end - begin));
}

bool Simpler(const Schedule& a, const Schedule& b)
{
    if (a.preemptions.size() != b.preemptions.size())
        return a.preemptions.size() < b.preemptions.size();
    if (a.first != b.first)
        return a.first == Worker::Sort;
    return a.preemptions < b.preemptions;
}

std::string Describe(const Schedule& schedule)
{
    std::string text = std::string(WorkerName(schedule.first)) + " first, ";
    const auto& points = schedule.preemptions;
    if (points.empty())
        return text + "no preemption";
    text += "preempted after step";
    text += points.size() > 1 ? "s " : " ";
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i > 0)
            text += i + 1 == points.size() ? " and " : ", ";
        text += std::to_string(points[i]);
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
    invalidChoice = false;
    couldPreemptMore = false;
    steps = 0;
    next = {};
    events.clear();
    instances.clear();
    waits.clear();
}

namespace {

// What a worker has done in the run under way; a run starts from {}.
struct Progress {
    bool finished = false;
    unsigned wants = 0;  // a bit per lock whose guard it is inside
    unsigned holds = 0;
    bool waiting = false;  // a LockWait is open
    Pending pending;
    Line line = Line::None;
    // The instances of the last two values read, older first, and the
    // writes since: which value a write carries follows from the shape of
    // the steps (a doubling writes twice its read; a swap writes its second
    // read, then its first).
    std::array<std::int16_t, 2> reads{-1, -1};
    int writesSinceRead = 0;
    std::int32_t lastEvent = -1;  // its latest step in the trace
};

// What the run under way has shown so far of the damage that is decided
// from its steps as they come (Execution::Finish decides the rest); a run
// starts from {}.
struct Watched {
    // The step at which each line began, by Line.
    std::array<std::size_t, kLines + 1> begun{{kNever, kNever, kNever, kNever, kNever}};
    int multiplyWrites = 0;
    bool unsortedShowsDoubled = false;
    bool unsortedReadEarly = false;
    bool sortedDescends = false;
    bool sortedSeen = false;
    std::uint32_t lastSorted = 0;
};

}  // namespace

struct Execution::WorkerState : Progress {
    Execution* execution = nullptr;
    Worker id = Worker::Sort;
    Fiber fiber;

    unsigned Needs() const { return wants & ~holds; }
};

namespace {

// Element i holds instance i when a run starts.
constexpr std::array<std::int16_t, kArraySize> FirstCells()
{
    std::array<std::int16_t, kArraySize> cells{};
    for (std::size_t i = 0; i < kArraySize; ++i)
        cells[i] = static_cast<std::int16_t>(i);
    return cells;
}

// The run under way, but for the workers' own progress and the instances;
// each run starts from a fresh one.
struct RunState {
    RunState() = default;
    RunState(const Schedule& toFollow, const RunOptions& asked, Outcome& toFill)
        : schedule(&toFollow), options(&asked), outcome(&toFill)
    {
    }

    const Schedule* schedule = nullptr;
    const RunOptions* options = nullptr;
    Outcome* outcome = nullptr;
    runtime::RandomSequence random;
    std::size_t nextPreemption = 0;
    std::uint32_t lastPreemption = 0;
    Worker running = Worker::Sort;  // the worker that takes the next step
    Worker onFiber = Worker::Sort;  // the worker whose code runs now
    bool priming = false;
    bool stopped = false;
    std::array<std::uint32_t, kArraySize> values = kInitialValues;
    std::array<std::int16_t, kArraySize> cells = FirstCells();
    Watched watched;
};

}  // namespace

struct Execution::State : RunState {
    explicit State(Execution& execution, Bodies bodiesToRun)
        : bodies(bodiesToRun), stream(execution)
    {
    }

    Bodies bodies;
    TracedArray array;
    TracedStream stream;
    std::array<WorkerState, 2> workers;
    // Every value the run has made, by instance: the initial values first.
    // Kept apart from RunState so that each run reuses its memory.
    std::vector<Instance> instances;

    WorkerState& Of(racelab::Worker id) { return workers[Slot(id)]; }
    WorkerState& Executing() { return Of(onFiber); }
    bool HeldByOther(const WorkerState& worker, unsigned locks) const
    {
        return (workers[Slot(Other(worker.id))].holds & locks) != 0;
    }
};

Execution::Execution(Bodies bodies) : state_(std::make_unique<State>(*this, bodies))
{
    Bind(state_->array, *this);
    for (const Worker id : {Worker::Sort, Worker::Multiply}) {
        WorkerState& worker = state_->Of(id);
        worker.execution = this;
        worker.id = id;
    }
    state_->instances.reserve(kArraySize + kDoublings + 1);
}

Execution::~Execution() = default;

void Execution::WorkerEntry(void* argument)
{
    WorkerState& worker = *static_cast<WorkerState*>(argument);
    State& s = *worker.execution->state_;
    if (worker.id == Worker::Sort)
        s.bodies.sort(s.array, s.stream);
    else
        s.bodies.multiply(s.array, s.stream, s.random);
    worker.finished = true;
    s.running = Other(worker.id);
    worker.fiber.Suspend();
}

void Execution::SwitchTo(Worker worker)
{
    State& s = *state_;
    s.running = worker;
    s.Executing().fiber.Suspend();
}

bool Execution::CanGoOn(Worker id) const
{
    const WorkerState& worker = state_->workers[Slot(id)];
    return !worker.finished && !state_->HeldByOther(worker, worker.Needs());
}

void Execution::Stop()
{
    State& s = *state_;
    s.stopped = true;
    s.outcome->stopped = true;
    for (WorkerState& worker : s.workers) {
        auto& next = s.outcome->next[Slot(worker.id)];
        if (worker.finished) {
            next.reset();
            continue;
        }
        next = NextStep{worker.pending.kind, static_cast<std::uint8_t>(worker.pending.index),
                        worker.pending.value, std::string(worker.pending.text),
                        s.HeldByOther(worker, worker.Needs())};
    }
    s.outcome->values = s.values;
    s.Executing().fiber.Suspend();  // never resumed: the run ends here
}

void Execution::FollowChoices()
{
    State& s = *state_;
    const std::vector<Worker>& choices = *s.options->choices;
    for (;;) {
        const std::uint32_t steps = s.outcome->steps;
        if (steps >= choices.size())
            Stop();
        const Worker me = s.onFiber;
        const Worker wanted = choices[steps];
        if (!CanGoOn(wanted)) {
            s.outcome->invalidChoice = true;
            Stop();
        }
        if (wanted == me)
            return;
        if (CanGoOn(me))
            s.outcome->schedule.preemptions.push_back(steps);
        SwitchTo(wanted);
    }
}

void Execution::FollowSchedule()
{
    State& s = *state_;
    const auto& preemptions = s.schedule->preemptions;
    if (s.nextPreemption < preemptions.size() &&
        s.outcome->steps == preemptions[s.nextPreemption]) {
        ++s.nextPreemption;
        s.lastPreemption = s.outcome->steps;
        SwitchTo(Other(s.onFiber));
    }
}

void Execution::BeforeStep()
{
    State& s = *state_;
    if (s.priming)
        s.Executing().fiber.Suspend();  // poised at its first step; the run proper starts next
    if (s.options->choices != nullptr)
        FollowChoices();
    else
        FollowSchedule();

    // A worker that must wait for a lock cannot take this step: the other
    // goes on, and this one resumes here once the lock is free.
    WorkerState& worker = s.Executing();
    WorkerState& other = s.Of(Other(worker.id));
    while (s.HeldByOther(worker, worker.Needs())) {
        if (other.finished || s.HeldByOther(other, other.Needs())) {
            std::fputs("racelab: the workers wait for each other's locks\n", stderr);
            std::abort();
        }
        if (s.options->trace && !worker.waiting) {
            const unsigned blocking = worker.Needs() & other.holds;
            int lock = 0;
            while ((blocking & Bit(lock)) == 0)
                ++lock;
            s.outcome->waits.push_back({worker.id, lock, s.outcome->steps, 0});
            worker.waiting = true;
        }
        SwitchTo(other.id);
    }

    // The moment before the step, and before the locks it may take.
    const std::uint32_t steps = s.outcome->steps;
    if (s.options->choices == nullptr && steps > s.lastPreemption &&
        s.nextPreemption == s.schedule->preemptions.size() && CanGoOn(other.id)) {
        s.outcome->couldPreemptMore = true;
        if (s.options->switchPoints != nullptr)
            s.options->switchPoints->push_back(steps);
    }
    const unsigned taken = worker.Needs();
    worker.holds |= taken;
    if (s.options->trace) {
        if (worker.waiting) {
            for (auto wait = s.outcome->waits.rbegin(); wait != s.outcome->waits.rend(); ++wait) {
                if (wait->worker == worker.id) {
                    wait->until = steps;
                    break;
                }
            }
            worker.waiting = false;
        }
        Event event;
        event.worker = worker.id;
        event.locksTaken = static_cast<std::uint8_t>(taken);
        worker.lastEvent = static_cast<std::int32_t>(s.outcome->events.size());
        s.outcome->events.push_back(event);
    }
    ++s.outcome->steps;
}

void Execution::Finish()
{
    State& s = *state_;
    Outcome& outcome = *s.outcome;
    outcome.values = s.values;

    const Watched& w = s.watched;
    const auto begun = [&](Line line) { return w.begun[static_cast<std::size_t>(line)]; };
    if (OutsideLockedOrder(begun(Line::Unsorted), begun(Line::Multiplied), begun(Line::Sorted)))
        outcome.damage.Add(Damage::LineOrder);
    if (w.unsortedShowsDoubled && w.unsortedReadEarly)
        outcome.damage.Add(Damage::UnsortedDoubled);
    if (w.sortedDescends)
        outcome.damage.Add(Damage::SortedNotAscending);

    // A value is lost when no element holds anything that stems from it; a
    // doubling is lost when its result is gone, nothing doubled from it
    // remains, and yet its value is still there, undoubled.
    std::vector<bool> alive(s.instances.size(), false);
    std::array<bool, kArraySize> originPresent{};
    for (const std::int16_t instance : s.cells) {
        alive[static_cast<std::size_t>(instance)] = true;
        originPresent[s.instances[static_cast<std::size_t>(instance)].origin] = true;
    }
    for (std::size_t i = s.instances.size(); i-- > 0;) {
        if (alive[i] && s.instances[i].parent >= 0)
            alive[static_cast<std::size_t>(s.instances[i].parent)] = true;
    }
    if (std::find(originPresent.begin(), originPresent.end(), false) != originPresent.end())
        outcome.damage.Add(Damage::ValueLost);
    for (std::size_t i = kArraySize; i < s.instances.size(); ++i) {
        if (!alive[i] && originPresent[s.instances[i].origin])
            outcome.damage.Add(Damage::DoublingLost);
    }
}

void Execution::Run(const Schedule& schedule, const RunOptions& options, Outcome& outcome)
{
    State& s = *state_;
    static_cast<RunState&>(s) = RunState(schedule, options, outcome);
    s.instances.clear();
    for (std::size_t i = 0; i < kArraySize; ++i)
        s.instances.push_back({static_cast<std::uint8_t>(i), 0, -1});
    outcome.Clear();
    const bool choosing = options.choices != nullptr;
    if (choosing)
        outcome.schedule = {options.choices->empty() ? Worker::Sort : options.choices->front(), {}};
    else
        outcome.schedule = schedule;

    Tracer*& current = Tracer::Current();
    Tracer* const outer = current;
    current = this;
    for (WorkerState& worker : s.workers) {
        static_cast<Progress&>(worker) = {};
        worker.fiber.Reset(&Execution::WorkerEntry, &worker);
    }

    // Each worker runs up to its first step, which shows whether that step
    // would need a lock; nothing a worker does before it can be seen.
    s.priming = true;
    for (WorkerState& worker : s.workers) {
        s.running = s.onFiber = worker.id;
        worker.fiber.Resume();
    }
    s.priming = false;

    s.running = outcome.schedule.first;
    while (!s.stopped && !(s.workers[0].finished && s.workers[1].finished)) {
        WorkerState& worker = s.Of(s.running);
        if (worker.finished) {
            s.running = Other(worker.id);
            continue;
        }
        s.onFiber = worker.id;
        worker.fiber.Resume();
    }
    current = outer;
    if (!s.stopped)
        Finish();
    else
        outcome.values = s.values;
    if (options.trace)
        outcome.instances = s.instances;
}

std::uint32_t Execution::Read(int index)
{
    State& s = *state_;
    s.Executing().pending = {Event::Read, index, 0, {}};
    BeforeStep();
    WorkerState& worker = s.Executing();
    const auto cell = static_cast<std::size_t>(index);
    const std::uint32_t value = s.values[cell];
    const std::int16_t instance = s.cells[cell];
    worker.reads = {worker.reads[1], instance};
    worker.writesSinceRead = 0;

    Watched& w = s.watched;
    if (worker.line == Line::Unsorted) {
        if (s.instances[static_cast<std::size_t>(instance)].doublings > 0)
            w.unsortedShowsDoubled = true;
        if (w.multiplyWrites < kDoublings)
            w.unsortedReadEarly = true;
    } else if (worker.line == Line::Sorted) {
        if (w.sortedSeen && value < w.lastSorted)
            w.sortedDescends = true;
        w.sortedSeen = true;
        w.lastSorted = value;
    }
    if (s.options->trace) {
        Event& event = s.outcome->events.back();
        event.kind = Event::Read;
        event.index = static_cast<std::uint8_t>(index);
        event.value = value;
        event.instance = instance;
    }
    return value;
}

void Execution::Write(int index, std::uint32_t value)
{
    State& s = *state_;
    s.Executing().pending = {Event::Write, index, value, {}};
    BeforeStep();
    WorkerState& worker = s.Executing();
    const auto cell = static_cast<std::size_t>(index);

    std::int16_t instance = worker.reads[1];
    if (worker.id == Worker::Multiply) {
        const Instance parent = s.instances[static_cast<std::size_t>(worker.reads[1])];
        instance = static_cast<std::int16_t>(s.instances.size());
        s.instances.push_back(
            {parent.origin, static_cast<std::uint8_t>(parent.doublings + 1), worker.reads[1]});
        ++s.watched.multiplyWrites;
    } else if (worker.writesSinceRead++ > 0) {
        instance = worker.reads[0];
    }
    if (!IsPossibleValue(value))
        s.outcome->invariantHeld = false;

    if (s.options->trace) {
        Event& event = s.outcome->events.back();
        event.kind = Event::Write;
        event.index = static_cast<std::uint8_t>(index);
        event.value = value;
        event.previous = s.values[cell];
        event.instance = instance;
        event.overwritten = s.cells[cell];
    }
    s.values[cell] = value;
    s.cells[cell] = instance;
}

void Execution::Insert(std::string_view text)
{
    State& s = *state_;
    s.Executing().pending = {Event::Insert, 0, 0, text};
    BeforeStep();
    WorkerState& worker = s.Executing();
    WorkerState& other = s.Of(Other(worker.id));
    std::string& output = s.outcome->output;
    const bool lineEnd = text == "\n";

    if (!lineEnd && text.size() > 1) {
        for (std::size_t line = 1; line <= kLines; ++line) {
            if (text == kPrefixes[line]) {
                worker.line = static_cast<Line>(line);
                s.watched.begun[line] = s.outcome->steps;
                if (worker.line == Line::Sorted)
                    s.watched.sortedSeen = false;
            }
        }
    }
    if (IsArrayLine(worker.line) && IsArrayLine(other.line))
        s.outcome->damage.Add(Damage::MixedLines);
    if (lineEnd)
        worker.line = Line::None;

    // Text mode, as on the console: a line feed goes out as CR LF.
    const std::size_t begin = output.size();
    for (const char c : text) {
        if (c == '\n')
            output += '\r';
        output += c;
    }
    if (s.options->trace) {
        Event& event = s.outcome->events.back();
        event.kind = Event::Insert;
        event.textBegin = static_cast<std::uint32_t>(begin);
        event.textEnd = static_cast<std::uint32_t>(output.size());
    }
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

void Execution::WantLock(int lock)
{
    WorkerState& worker = state_->Executing();
    if ((worker.wants & Bit(lock)) != 0) {
        std::fputs("racelab: a worker took a lock it already had\n", stderr);
        std::abort();
    }
    worker.wants |= Bit(lock);
}

void Execution::DropLock(int lock)
{
    State& s = *state_;
    WorkerState& worker = s.Executing();
    worker.wants &= ~Bit(lock);
    if ((worker.holds & Bit(lock)) != 0) {
        worker.holds &= ~Bit(lock);
        if (s.options->trace && worker.lastEvent >= 0)
            s.outcome->events[static_cast<std::size_t>(worker.lastEvent)].locksLeft |=
                static_cast<std::uint8_t>(Bit(lock));
    }
}

}  // namespace racelab
