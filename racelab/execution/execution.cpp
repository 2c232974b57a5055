#include "execution/execution.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <type_traits>

#include "array_steps.h"
#include "guards.h"
#include "workers.h"

namespace racelab {

namespace {

enum class Line : std::uint8_t { None, Unsorted, Sorted, Multiplied, Started };

constexpr const char* kPrefixes[] = {nullptr, "Unsortiertes Array: ", "Sortiertes Array: ",
                                     "Array (Multiply): ", "MultiplyThread gestartet: "};

bool IsArrayLine(Line line)
{
    return line == Line::Unsorted || line == Line::Sorted || line == Line::Multiplied;
}

// The orders in which a locked run begins its four lines: the sort block
// first, with the multiply worker's first line before, inside or after it;
// or the multiply block first.
constexpr std::array<std::array<Line, 4>, 4> kLockedLineOrders{{
    {Line::Started, Line::Unsorted, Line::Sorted, Line::Multiplied},
    {Line::Unsorted, Line::Started, Line::Sorted, Line::Multiplied},
    {Line::Unsorted, Line::Sorted, Line::Started, Line::Multiplied},
    {Line::Started, Line::Multiplied, Line::Unsorted, Line::Sorted},
}};

// Every value an element can hold: an initial value doubled 0 to
// kDoublings times, modulo 2^32; sorted.
const std::vector<std::uint32_t>& PossibleValues()
{
    static const std::vector<std::uint32_t> values = [] {
        std::vector<std::uint32_t> all;
        for (std::uint32_t value : kInitialValues) {
            for (int doublings = 0; doublings <= kDoublings; ++doublings, value *= 2u)
                all.push_back(value);
        }
        std::sort(all.begin(), all.end());
        all.erase(std::unique(all.begin(), all.end()), all.end());
        return all;
    }();
    return values;
}

thread_local Execution* current = nullptr;

}  // namespace

bool IsPossibleValue(std::uint32_t value)
{
    const auto& possible = PossibleValues();
    return std::binary_search(possible.begin(), possible.end(), value);
}

const char* WorkerName(Worker worker)
{
    return worker == Worker::Sort ? "sort" : "multiply";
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

const char* DamageText(Damage damage)
{
    switch (damage) {
    case Damage::LineOrder:
        return "lines in an order that no locked run prints";
    case Damage::MixedLines:
        return "text of both workers' array lines inside one line";
    case Damage::UnsortedDoubled:
        return "\"Unsortiertes Array: \" shows doublings under way";
    case Damage::SortedNotAscending:
        return "\"Sortiertes Array: \" not ascending";
    case Damage::ValueLost:
        return "a value overwritten and lost, another twice";
    case Damage::DoublingLost:
        return "a doubling lost";
    }
    return "?";
}

// A value as it travels: which initial value it stems from and how often it
// was doubled. Moving a value keeps its instance; a doubling makes a child.
struct Execution::Instance {
    std::uint8_t origin;
    std::uint8_t doublings;
    std::int16_t parent;  // -1 for an initial value
};

struct Execution::WorkerState {
    Execution* execution = nullptr;
    Worker id = Worker::Sort;
    Fiber fiber;
    bool finished = false;
    bool wantsLock = false;  // inside its guard
    bool holdsLock = false;
    Line line = Line::None;
    // The instances of the last two values read, older first, and the
    // writes since: which value a write carries follows from the shape of
    // the steps (a doubling writes twice its read; a swap writes its second
    // read, then its first).
    std::array<std::int16_t, 2> reads{-1, -1};
    int writesSinceRead = 0;
};

struct Execution::State {
    explicit State(Execution& execution, Bodies bodiesToRun)
        : bodies(bodiesToRun), stream(execution)
    {
    }

    Bodies bodies;
    TracedArray array;
    TracedStream stream;
    runtime::RandomSequence random;
    std::array<WorkerState, 2> workers;

    // The run under way.
    const Schedule* schedule = nullptr;
    const RunOptions* options = nullptr;
    Outcome* outcome = nullptr;
    std::size_t nextPreemption = 0;
    std::uint32_t lastPreemption = 0;
    Worker running = Worker::Sort;
    Worker onFiber = Worker::Sort;
    bool priming = false;
    bool stopped = false;
    int lockHolder = -1;
    std::array<std::uint32_t, kArraySize> values{};
    std::array<std::int16_t, kArraySize> cells{};
    std::vector<Instance> instances;
    std::array<Line, 4> lineOrder{};
    int linesBegun = 0;
    int multiplyWrites = 0;
    bool unsortedShowsDoubled = false;
    bool unsortedReadEarly = false;
    bool sortedDescends = false;
    bool sortedSeen = false;
    std::uint32_t lastSorted = 0;

    WorkerState& Running() { return workers[static_cast<std::size_t>(running)]; }
};

Execution::Execution(Bodies bodies) : state_(std::make_unique<State>(*this, bodies))
{
    for (std::size_t i = 0; i < kArraySize; ++i) {
        state_->array[i].execution_ = this;
        state_->array[i].index_ = static_cast<int>(i);
    }
    for (Worker id : {Worker::Sort, Worker::Multiply}) {
        WorkerState& worker = state_->workers[static_cast<std::size_t>(id)];
        worker.execution = this;
        worker.id = id;
    }
    state_->instances.reserve(kArraySize + kDoublings + 1);
}

Execution::~Execution() = default;

Execution& Execution::Current()
{
    return *current;
}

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
    worker.execution->SwitchAway();
}

void Execution::SwitchAway()
{
    state_->workers[static_cast<std::size_t>(state_->onFiber)].fiber.Suspend();
}

bool Execution::OtherCanGoOn() const
{
    const State& s = *state_;
    const WorkerState& other = s.workers[static_cast<std::size_t>(Other(s.running))];
    const bool waitsForLock = other.wantsLock && !other.holdsLock && s.lockHolder >= 0;
    return !other.finished && !waitsForLock;
}

void Execution::BeforeStep()
{
    State& s = *state_;
    if (s.priming)
        SwitchAway();  // poised at its first step; the run proper starts next

    const auto& preemptions = s.schedule->preemptions;
    if (s.nextPreemption < preemptions.size() &&
        s.outcome->steps == preemptions[s.nextPreemption]) {
        ++s.nextPreemption;
        s.lastPreemption = s.outcome->steps;
        s.running = Other(s.running);
        SwitchAway();
    }

    // A worker that must wait for the lock cannot take this step: the other
    // goes on, and this one resumes here once the lock is free.
    WorkerState& worker = s.Running();
    const bool needsLock = worker.wantsLock && !worker.holdsLock;
    while (needsLock && s.lockHolder >= 0) {
        if (s.workers[static_cast<std::size_t>(Other(worker.id))].finished) {
            std::fputs("racelab: a worker ended holding the lock\n", stderr);
            std::abort();
        }
        s.running = Other(worker.id);
        SwitchAway();
    }

    // The moment before the step, and before the lock it may take.
    const std::uint32_t steps = s.outcome->steps;
    if (steps > s.lastPreemption && s.nextPreemption == preemptions.size() && OtherCanGoOn()) {
        s.outcome->couldPreemptMore = true;
        if (s.options->switchPoints != nullptr)
            s.options->switchPoints->push_back(steps);
    }
    if (needsLock) {
        worker.holdsLock = true;
        s.lockHolder = static_cast<int>(worker.id);
    }
    ++s.outcome->steps;
}

std::uint32_t Execution::Read(int index)
{
    BeforeStep();
    State& s = *state_;
    WorkerState& worker = s.Running();
    const auto cell = static_cast<std::size_t>(index);
    const std::uint32_t value = s.values[cell];
    const std::int16_t instance = s.cells[cell];
    worker.reads = {worker.reads[1], instance};
    worker.writesSinceRead = 0;

    if (worker.line == Line::Unsorted) {
        if (s.instances[static_cast<std::size_t>(instance)].doublings > 0)
            s.unsortedShowsDoubled = true;
        if (s.multiplyWrites < kDoublings)
            s.unsortedReadEarly = true;
    } else if (worker.line == Line::Sorted) {
        if (s.sortedSeen && value < s.lastSorted)
            s.sortedDescends = true;
        s.sortedSeen = true;
        s.lastSorted = value;
    }
    if (s.options->trace)
        s.outcome->events.push_back(
            {worker.id, Event::Read, static_cast<std::uint8_t>(index), value});
    return value;
}

void Execution::Write(int index, std::uint32_t value)
{
    BeforeStep();
    State& s = *state_;
    WorkerState& worker = s.Running();
    const auto cell = static_cast<std::size_t>(index);

    std::int16_t instance = worker.reads[1];
    if (worker.id == Worker::Multiply) {
        const Instance parent = s.instances[static_cast<std::size_t>(worker.reads[1])];
        instance = static_cast<std::int16_t>(s.instances.size());
        s.instances.push_back(
            {parent.origin, static_cast<std::uint8_t>(parent.doublings + 1), worker.reads[1]});
        ++s.multiplyWrites;
    } else if (worker.writesSinceRead++ > 0) {
        instance = worker.reads[0];
    }
    if (!IsPossibleValue(value))
        s.outcome->invariantHeld = false;

    if (s.options->trace)
        s.outcome->events.push_back(
            {worker.id, Event::Write, static_cast<std::uint8_t>(index), value, s.values[cell]});
    s.values[cell] = value;
    s.cells[cell] = instance;
}

void Execution::Insert(std::string_view text, bool lineEnd)
{
    BeforeStep();
    State& s = *state_;
    WorkerState& worker = s.Running();
    WorkerState& other = s.workers[static_cast<std::size_t>(Other(worker.id))];
    std::string& output = s.outcome->output;

    if (!lineEnd && text.size() > 1) {
        for (int line = 1; line <= 4; ++line) {
            if (text == kPrefixes[line]) {
                worker.line = static_cast<Line>(line);
                if (s.linesBegun < 4)
                    s.lineOrder[static_cast<std::size_t>(s.linesBegun++)] = worker.line;
                if (worker.line == Line::Sorted)
                    s.sortedSeen = false;
            }
        }
    }
    if (IsArrayLine(worker.line) && IsArrayLine(other.line))
        s.outcome->damage.Add(Damage::MixedLines);

    const std::size_t begin = output.size();
    if (lineEnd) {
        output += "\r\n";
        worker.line = Line::None;
    } else {
        // Text mode, as on the console: a line feed goes out as CR LF.
        for (const char c : text) {
            if (c == '\n')
                output += '\r';
            output += c;
        }
    }
    if (s.options->trace) {
        s.outcome->events.push_back({worker.id, Event::Insert, 0, 0, 0,
                                     static_cast<std::uint32_t>(begin),
                                     static_cast<std::uint32_t>(output.size())});
    }
    if (const std::string* target = s.options->target) {
        const std::string_view inserted = std::string_view(output).substr(begin);
        if (output.size() > target->size() ||
            std::string_view(*target).substr(begin, inserted.size()) != inserted) {
            s.outcome->leftTarget = true;
            s.stopped = true;
            SwitchAway();  // never resumed: the run ends here
        }
    }
}

void Execution::Finish()
{
    State& s = *state_;
    Outcome& outcome = *s.outcome;
    outcome.finalValues = s.values;

    if (s.linesBegun == 4 &&
        std::find(kLockedLineOrders.begin(), kLockedLineOrders.end(), s.lineOrder) ==
            kLockedLineOrders.end())
        outcome.damage.Add(Damage::LineOrder);
    if (s.unsortedShowsDoubled && s.unsortedReadEarly)
        outcome.damage.Add(Damage::UnsortedDoubled);
    if (s.sortedDescends)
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
    s.schedule = &schedule;
    s.options = &options;
    s.outcome = &outcome;
    outcome.output.clear();
    outcome.damage = {};
    outcome.invariantHeld = true;
    outcome.leftTarget = false;
    outcome.couldPreemptMore = false;
    outcome.steps = 0;
    outcome.events.clear();

    s.nextPreemption = 0;
    s.lastPreemption = 0;
    s.stopped = false;
    s.lockHolder = -1;
    s.random = {};
    s.instances.clear();
    for (std::size_t i = 0; i < kArraySize; ++i) {
        s.values[i] = kInitialValues[i];
        s.cells[i] = static_cast<std::int16_t>(i);
        s.instances.push_back({static_cast<std::uint8_t>(i), 0, -1});
    }
    s.lineOrder = {};
    s.linesBegun = 0;
    s.multiplyWrites = 0;
    s.unsortedShowsDoubled = false;
    s.unsortedReadEarly = false;
    s.sortedDescends = false;
    s.sortedSeen = false;
    s.lastSorted = 0;

    Execution* const outer = current;
    current = this;
    for (WorkerState& worker : s.workers) {
        worker.finished = false;
        worker.wantsLock = false;
        worker.holdsLock = false;
        worker.line = Line::None;
        worker.reads = {-1, -1};
        worker.writesSinceRead = 0;
        worker.fiber.Reset(&Execution::WorkerEntry, &worker);
    }

    // Each worker runs up to its first step, which shows whether that step
    // would need the lock; nothing a worker does before it can be seen.
    s.priming = true;
    for (WorkerState& worker : s.workers) {
        s.running = s.onFiber = worker.id;
        worker.fiber.Resume();
    }
    s.priming = false;

    s.running = schedule.first;
    while (!s.stopped && !(s.workers[0].finished && s.workers[1].finished)) {
        WorkerState& worker = s.Running();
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
}

std::uint32_t TracedElement::load(std::memory_order) const
{
    return execution_->Read(index_);
}

void TracedElement::store(std::uint32_t value, std::memory_order)
{
    execution_->Write(index_, value);
}

TracedStream& TracedStream::operator<<(const char* text)
{
    execution_.Insert(text, false);
    return *this;
}

TracedStream& TracedStream::operator<<(std::uint32_t value)
{
    char digits[10];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    execution_.Insert({digits, static_cast<std::size_t>(end - digits)}, false);
    return *this;
}

TracedStream&
TracedStream::operator<<(runtime::ConsoleStream& (*manipulator)(runtime::ConsoleStream&))
{
    if (manipulator != &runtime::endl) {
        std::fputs("racelab: a manipulator other than endl\n", stderr);
        std::abort();
    }
    execution_.Insert({}, true);
    return *this;
}

TracedLock::TracedLock()
{
    Execution::Current().state_->Running().wantsLock = true;
}

TracedLock::~TracedLock()
{
    Execution& execution = Execution::Current();
    auto& worker = execution.state_->Running();
    worker.wantsLock = false;
    if (worker.holdsLock) {
        worker.holdsLock = false;
        execution.state_->lockHolder = -1;
    }
}

namespace {

// The traced twin of a program's guard: no lock stays no lock, and any lock
// becomes the run's one traced lock.
template <class ProgramGuard>
using TracedGuard = std::conditional_t<std::is_same_v<ProgramGuard, NoLock>, NoLock, TracedLock>;

template <class ProgramGuard>
Bodies BodiesOf()
{
    using Guard = TracedGuard<ProgramGuard>;
    return {[](TracedArray& array, TracedStream& out) { SortWork<Guard>(array, out); },
            [](TracedArray& array, TracedStream& out, runtime::RandomSequence& random) {
                MultiplyWork<Guard>(array, out, random);
            }};
}

}  // namespace

Bodies UnguardedBodies()
{
    return BodiesOf<GalmeeGuard>();
}

Bodies GuardedBodies()
{
    return BodiesOf<MutuGuard>();
}

}  // namespace racelab
