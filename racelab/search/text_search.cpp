/*
 * Searches the joint states of the two workers' step models for a schedule whose insertions spell
 * a given text, pruning every step that inserts anything but the text's next characters.
 * TextSearch stores each state once as a Record, found through an IndexTable keyed by the state's
 * Key, with value arrays interned through a second table. Fewest walks the states 0-1 breadth
 * first by preemptions, while DepthFirst expands each state once. FindSchedule tries Fewest first
 * and, when that hits maxStates, falls back to DepthFirst plus BoundedSearch. BoundedSearch
 * replays whole schedules through Execution instead of storing states. Each schedule FindSchedule
 * gives is either replayed by Checked or is itself a run that printed the text.
 */
#include "search/text_search.h"

#include <algorithm>
#include <array>
#include <deque>
#include <set>
#include <vector>

#include "search/text_hash.h"
#include "search/worker_model.h"

namespace racelab {

namespace {

// Stored in running and chosen to mean no worker: before the first step, and in running throughout
// a depth-first search.
constexpr std::uint8_t kNobody = 2;

// Where both workers stand, what they hold, the array (by its number in
// the search's pool) and who took the last step.
struct Key {
    std::array<std::uint32_t, 2> node{};
    std::array<std::uint16_t, 2> offset{};
    std::uint32_t array = 0;
    std::uint8_t holds = 0;  // the sort's locks in the low four bits
    std::uint8_t running = kNobody;

    bool operator==(const Key&) const = default;

    // Example: holds 0x21 gives 0x1 for the sort and 0x2 for multiply. SetHolds replaces one
    // nibble and keeps the other.
    std::uint8_t Holds(Worker worker) const
    {
        return worker == Worker::Sort ? holds & 0x0F : holds >> 4;
    }
    void SetHolds(Worker worker, unsigned locks)
    {
        holds = static_cast<std::uint8_t>(worker == Worker::Sort ? (holds & 0xF0) | locks
                                                                 : (holds & 0x0F) | (locks << 4));
    }
    // Folds in every field that operator== compares, so equal keys hash alike: both nodes first,
    // then both offsets with the array number, then holds and running.
    std::uint64_t Hash() const
    {
        std::uint64_t h = detail::Mix((static_cast<std::uint64_t>(node[0]) << 32) | node[1]);
        h = detail::Mix(h ^
                        ((static_cast<std::uint64_t>(offset[0]) << 48) |
                         (static_cast<std::uint64_t>(offset[1]) << 32) | array));
        return detail::Mix(h ^ (static_cast<std::uint64_t>(holds) << 8 | running));
    }
};

struct Record {
    Key key;
    std::uint32_t textPos = 0;
    // Index in records_ of the state this one was reached from. Path stops at index 0, the start.
    std::uint32_t parent = 0;
    std::uint16_t cost = 0;         // preemptions on the way here
    std::uint8_t chosen = kNobody;  // who took the step that led here
};

using Values = std::array<std::uint32_t, kArraySize>;

// An open-addressed set of numbers into a vector, with the equality and the
// hash of what they number.
class IndexTable {
public:
    // Returns the number already stored for an equal key with false, or stores candidate and
    // returns it with true. equal is only called on numbers already stored, so the caller pushes
    // the candidate's item after a true result.
    template <class Hash, class Equal>
    std::pair<std::uint32_t, bool> Insert(std::uint32_t candidate, std::uint64_t hash,
                                          const Hash& hashOf, const Equal& equal)
    {
        // Keeps the table at most half full, so probing always reaches an empty slot. Sizes stay
        // powers of two, so the mask replaces a modulo.
        if ((count_ + 1) * 2 > slots_.size())
            Grow(hashOf);
        std::size_t at = hash & (slots_.size() - 1);
        for (; slots_[at] != kEmpty; at = (at + 1) & (slots_.size() - 1)) {
            if (equal(slots_[at]))
                return {slots_[at], false};
        }
        slots_[at] = candidate;
        ++count_;
        return {candidate, true};
    }
    void Clear()
    {
        slots_.assign(16, kEmpty);
        count_ = 0;
    }
    std::size_t MemoryBytes() const { return slots_.capacity() * sizeof(std::uint32_t); }

private:
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;

    template <class Hash>
    void Grow(const Hash& hashOf)
    {
        // Doubles the slots, to 16 at least, and reinserts every stored number by its own hash,
        // since a slot depends on the size.
        std::vector<std::uint32_t> old(std::max<std::size_t>(16, slots_.size() * 2), kEmpty);
        old.swap(slots_);
        for (const std::uint32_t index : old) {
            if (index == kEmpty)
                continue;
            std::size_t at = hashOf(index) & (slots_.size() - 1);
            while (slots_[at] != kEmpty)
                at = (at + 1) & (slots_.size() - 1);
            slots_[at] = index;
        }
    }

    std::vector<std::uint32_t> slots_ = std::vector<std::uint32_t>(16, kEmpty);
    std::size_t count_ = 0;
};

class TextSearch {
public:
    TextSearch(const Bodies& bodies, const std::string& text, const TextSearchLimits& limits)
        : models_{std::make_unique<WorkerModel>(bodies, Worker::Sort),
                  std::make_unique<WorkerModel>(bodies, Worker::Multiply)},
          text_(text), limits_(limits)
    {
    }

    // In the order of preemptions (0-1 breadth first): the goal with the
    // fewest, or none when every state was reached, or the limit.
    enum class Ended { Found, Exhausted, Limit };
    Ended Fewest(std::vector<Worker>& choices)
    {
        Start(true);
        // A step that keeps the running worker, or replaces one that could not go on, costs 0 and
        // goes to the front. A preemption costs 1 and goes to the back. The deque thus stays
        // ordered by cost, and the first goal popped has the fewest.
        std::deque<std::pair<std::uint32_t, std::uint16_t>> queue{{0, 0}};
        while (!queue.empty()) {
            const auto [index, cost] = queue.front();
            queue.pop_front();
            if (records_[index].cost < cost)
                continue;  // reached more cheaply since
            // Testing at pop rather than at push is what makes the goal's cost final.
            if (IsGoal(records_[index])) {
                choices = Path(index);
                return Ended::Found;
            }
            // A copy, because Add may grow records_ and move the record.
            const Record from = records_[index];
            for (const Worker worker : Order(from)) {
                Record to;
                if (!Take(from, worker, to))
                    continue;
                to.parent = index;
                to.cost = static_cast<std::uint16_t>(cost + (IsPreemption(from, worker) ? 1 : 0));
                const auto [at, added] = Add(to, true);
                if (at == kFull)
                    return Ended::Limit;
                // A cheaper way to a known state replaces its parent, cost and chosen worker and
                // queues it again. The older queue entry is then skipped.
                if (!added) {
                    if (records_[at].cost <= to.cost)
                        continue;
                    records_[at] = to;
                }
                if (to.cost == cost)
                    queue.emplace_front(at, to.cost);
                else
                    queue.emplace_back(at, to.cost);
            }
            // memory_ is never reset, so it ends as the peak over Fewest and Any together.
            memory_ = std::max(memory_, Memory() + queue.size() * sizeof(queue.front()));
        }
        return Ended::Exhausted;
    }

    // Depth first, the worker that ran last first, over every state once,
    // until `atGoal` says to stop at a goal.
    template <class AtGoal>
    Ended DepthFirst(const AtGoal& atGoal)
    {
        Start(false);
        bool found = false;
        std::vector<std::pair<std::uint32_t, int>> stack{{0, 0}};
        while (!stack.empty()) {
            // tried counts how many of Order's two workers this state has tried. The state is
            // popped once both have been tried.
            auto& [index, tried] = stack.back();
            // Checked only on the first visit, so each goal is reported once. If atGoal returns
            // true the search ends; if false it goes on.
            if (tried == 0 && IsGoal(records_[index])) {
                found = true;
                if (atGoal(index))
                    return Ended::Found;
            }
            const Record from = records_[index];
            const auto order = Order(from);
            if (tried == 2) {
                stack.pop_back();
                continue;
            }
            // index and tried refer into the stack, so tried is bumped, and index is copied into
            // to.parent, before emplace_back can move them.
            const Worker worker = order[static_cast<std::size_t>(tried++)];
            Record to;
            if (!Take(from, worker, to))
                continue;
            to.parent = index;
            const auto [at, added] = Add(to, false);
            if (at == kFull)
                return Ended::Limit;
            // Only new states are pushed, so each state is expanded once.
            if (added)
                stack.emplace_back(at, 0);
            memory_ = std::max(memory_, Memory() + stack.capacity() * sizeof(stack.front()));
        }
        return found ? Ended::Found : Ended::Exhausted;
    }

    // Any goal.
    Ended Any(std::vector<Worker>& choices)
    {
        return DepthFirst([&](std::uint32_t goal) {
            choices = Path(goal);
            return true;
        });
    }

    // What each worker inserted, at every goal.
    Ended AllGoals(std::set<std::array<std::string, 2>>& texts)
    {
        return DepthFirst([&](std::uint32_t goal) {
            const Key& key = records_[goal].key;
            // The pair of texts is read off the two workers' nodes at this goal; the set keeps
            // each pair once.
            texts.insert({models_[0]->Inserted(key.node[0]), models_[1]->Inserted(key.node[1])});
            return false;
        });
    }

    std::uint64_t States() const { return states_; }
    std::size_t MemoryBytes() const { return memory_; }

private:
    static constexpr std::uint32_t kFull = 0xFFFFFFFF;

    // Clears the records and their table but not arrays_, states_ or memory_. A second search
    // therefore reuses the interned arrays and adds to the counts.
    void Start(bool byRunning)
    {
        records_.clear();
        records_.reserve(1024);
        table_.Clear();
        Record start;
        start.key.array = Intern(kInitialValues);
        Add(start, byRunning);
    }

    std::pair<std::uint32_t, bool> Add(Record& record, bool byRunning)
    {
        // Depth-first search drops who ran last from the key, so states that differ only in that
        // merge. Fewest keeps it, since the cost of the next step depends on it.
        if (!byRunning)
            record.key.running = kNobody;
        // Checked before the lookup: once maxStates records exist, every Add returns kFull, even
        // for a known state.
        if (records_.size() >= limits_.maxStates)
            return {kFull, false};
        const auto candidate = static_cast<std::uint32_t>(records_.size());
        const auto result = table_.Insert(
            candidate, record.key.Hash(),
            [this](std::uint32_t i) { return records_[i].key.Hash(); },
            [&](std::uint32_t i) { return records_[i].key == record.key; });
        if (result.second) {
            records_.push_back(record);
            ++states_;
        }
        return result;
    }

    // Numbers each distinct array of values once. A Key then holds a 32-bit number instead of the
    // array, and equal arrays have equal numbers.
    std::uint32_t Intern(const Values& values)
    {
        const auto hashOf = [](const Values& v) {
            std::uint64_t h = 0;
            for (const std::uint32_t value : v)
                h = detail::Mix(h ^ value);
            return h;
        };
        const auto candidate = static_cast<std::uint32_t>(arrays_.size());
        const auto [index, added] = arrayTable_.Insert(
            candidate, hashOf(values), [&](std::uint32_t i) { return hashOf(arrays_[i]); },
            [&](std::uint32_t i) { return arrays_[i] == values; });
        if (added)
            arrays_.push_back(values);
        return index;
    }

    const ModelStep& NextStep(const Key& key, Worker worker) const
    {
        return models_[Slot(worker)]->Steps(key.node[Slot(worker)])[key.offset[Slot(worker)]];
    }

    // A worker can go on unless it is at End or its next step acquires a lock that the other
    // worker holds.
    bool CanGoOn(const Key& key, Worker worker) const
    {
        const ModelStep& step = NextStep(key, worker);
        return step.kind != ModelStep::End && (step.acquire & key.Holds(Other(worker))) == 0;
    }

    // A switch costs a preemption only when some worker ran last, another is chosen, and the one
    // that ran could still have gone on. Switching away from a finished or blocked worker is free.
    bool IsPreemption(const Record& from, Worker worker) const
    {
        return from.key.running != kNobody &&
            from.key.running != static_cast<std::uint8_t>(worker) &&
            CanGoOn(from.key, static_cast<Worker>(from.key.running));
    }

    // A goal has matched the whole text with both workers at End. A state that has matched the
    // text but still has steps left is not a goal.
    bool IsGoal(const Record& record) const
    {
        return record.textPos == text_.size() &&
            NextStep(record.key, Worker::Sort).kind == ModelStep::End &&
            NextStep(record.key, Worker::Multiply).kind == ModelStep::End;
    }

    // The worker that ran last first, so that a run goes on as long as it
    // can before the search tries a switch.
    std::array<Worker, 2> Order(const Record& record) const
    {
        // running is kNobody in depth-first search, where chosen stands in. At the start both are
        // kNobody, and the worker numbered 0 goes first.
        const Worker last = record.key.running == kNobody
            ? static_cast<Worker>(record.chosen == kNobody ? 0 : record.chosen)
            : static_cast<Worker>(record.key.running);
        return {last, Other(last)};
    }

    // The state after the worker's next step, unless it cannot take one or
    // its insertion leaves the text.
    bool Take(const Record& from, Worker worker, Record& to)
    {
        if (!CanGoOn(from.key, worker))
            return false;
        const std::size_t w = Slot(worker);
        const ModelStep step = NextStep(from.key, worker);  // a copy: Child() may grow the steps
        WorkerModel& model = *models_[w];
        to = from;
        to.chosen = static_cast<std::uint8_t>(worker);
        to.key.running = static_cast<std::uint8_t>(worker);
        // The step's locks are taken first; the ones it releases are dropped after the switch
        // below.
        unsigned holds = from.key.Holds(worker) | step.acquire;
        switch (step.kind) {
        case ModelStep::Read: {
            const std::uint32_t value = arrays_[from.key.array][step.index];
            // The model branches on the value read: the worker moves to that value's child node at
            // its first step, and the child may release locks on entry.
            to.key.node[w] = model.Child(from.key.node[w], value);
            to.key.offset[w] = 0;
            holds &= ~static_cast<unsigned>(model.ReleasedOnEntry(to.key.node[w]));
            break;
        }
        case ModelStep::Write: {
            Values values = arrays_[from.key.array];
            values[step.index] = step.value;
            to.key.array = Intern(values);
            ++to.key.offset[w];
            break;
        }
        case ModelStep::Insert: {
            const std::string_view inserted = model.Text(step);
            // An insertion that does not continue the text at textPos ends this branch. Example:
            // with text "12" and textPos 1, inserting "2" matches, while "3" or "23" does not.
            if (text_.compare(from.textPos, inserted.size(), inserted) != 0)
                return false;
            to.textPos += static_cast<std::uint32_t>(inserted.size());
            ++to.key.offset[w];
            break;
        }
        case ModelStep::End:
            return false;
        }
        holds &= ~static_cast<unsigned>(step.release);
        to.key.SetHolds(worker, holds);
        return true;
    }

    // Follows parents back to the start and reverses the list, giving the worker of each step from
    // the first on.
    std::vector<Worker> Path(std::uint32_t index) const
    {
        std::vector<Worker> choices;
        for (; index != 0; index = records_[index].parent)
            choices.push_back(static_cast<Worker>(records_[index].chosen));
        std::reverse(choices.begin(), choices.end());
        return choices;
    }

    std::size_t Memory() const
    {
        return records_.capacity() * sizeof(Record) + table_.MemoryBytes() +
            arrays_.capacity() * sizeof(Values) + arrayTable_.MemoryBytes() +
            models_[0]->MemoryBytes() + models_[1]->MemoryBytes();
    }

    std::array<std::unique_ptr<WorkerModel>, 2> models_;
    const std::string& text_;
    const TextSearchLimits& limits_;
    std::vector<Record> records_;
    IndexTable table_;
    std::vector<Values> arrays_;
    IndexTable arrayTable_;
    std::uint64_t states_ = 0;
    std::size_t memory_ = 0;
};

// The schedules with at most maxPreemptions, breadth first by their number
// and each run cut at the first insertion that leaves the text: the first
// found has the fewest. Needs no memory for states, so it proves the fewest
// where these are few and the states between two insertions many.
struct Bounded {
    std::optional<Schedule> schedule;
    int complete = -1;  // every schedule with at most this many was tried
    std::uint64_t runs = 0;
};

// Level k holds the schedules with k preemptions, starting with two runs: each worker first, no
// preemption. Each switch point a run reports gives a schedule at the next level with one more
// preemption.
Bounded BoundedSearch(const Bodies& bodies, const std::string& text, int maxPreemptions,
                      std::uint64_t maxRuns)
{
    Bounded result;
    Execution execution(bodies);
    Outcome outcome;
    std::vector<std::uint32_t> points;
    RunOptions options;
    options.target = &text;

    std::vector<Schedule> level{{Worker::Sort, {}}, {Worker::Multiply, {}}};
    for (int k = 0; k <= maxPreemptions && !level.empty(); ++k) {
        // No switch points are collected on the last level, since their schedules would exceed
        // maxPreemptions.
        options.switchPoints = k < maxPreemptions ? &points : nullptr;
        std::vector<Schedule> next;
        for (const Schedule& schedule : level) {
            // Stopping mid-level leaves complete at the last level that finished.
            if (result.runs == maxRuns)
                return result;
            points.clear();
            execution.Run(schedule, options, outcome);
            ++result.runs;
            if (!outcome.leftTarget && outcome.output == text) {
                result.schedule = schedule;
                return result;
            }
            for (const std::uint32_t point : points) {
                next.push_back(schedule);
                next.back().preemptions.push_back(point);
            }
        }
        // Reached only after every schedule of level k ran without printing the text.
        result.complete = k;
        level = std::move(next);
    }
    return result;
}

// The schedule that the choices make, once a run has checked that it prints
// the text.
std::optional<Schedule> Checked(const Bodies& bodies, const std::vector<Worker>& choices,
                                const std::string& text)
{
    Execution execution(bodies);
    Outcome outcome;
    RunOptions options;
    options.choices = &choices;
    // The first run turns the searched choices into a schedule. The second replays that schedule
    // alone, and it must print exactly the text without stopping.
    execution.Run({}, options, outcome);
    if (outcome.invalidChoice)
        return std::nullopt;
    const Schedule schedule = outcome.schedule;
    execution.Run(schedule, {}, outcome);
    if (outcome.output != text || outcome.stopped)
        return std::nullopt;
    return schedule;
}

}  // namespace

std::optional<std::set<std::array<std::string, 2>>>
WorkersTexts(const Bodies& bodies, const std::string& text, const TextSearchLimits& limits)
{
    TextSearch search(bodies, text, limits);
    std::set<std::array<std::string, 2>> texts;
    // Limit means some state went unvisited, so a pair could be missing. An empty set means no
    // goal exists.
    if (search.AllGoals(texts) == TextSearch::Ended::Limit)
        return std::nullopt;
    return texts;
}

TextSearchResult FindSchedule(const Bodies& bodies, const std::string& text,
                              const TextSearchLimits& limits)
{
    TextSearchResult result;
    TextSearch search(bodies, text, limits);
    std::vector<Worker> choices;
    TextSearch::Ended ended = search.Fewest(choices);
    if (ended == TextSearch::Ended::Found) {
        // The replay can fail; then no schedule is given and nothing is proven.
        result.schedule = Checked(bodies, choices, text);
        result.fewestProven = result.schedule.has_value();
    } else if (ended == TextSearch::Ended::Limit) {
        // Any restarts from the start state, depth first, with who ran last left out of the key.
        ended = search.Any(choices);
        if (ended == TextSearch::Ended::Found)
            result.schedule = Checked(bodies, choices, text);
        // Too many states to order by preemptions: where the fewest are
        // few, trying every schedule with fewer proves them.
        const int fewer = result.schedule
            ? static_cast<int>(result.schedule->preemptions.size()) - 1
            : limits.boundedPreemptions;
        const Bounded bounded = BoundedSearch(
            bodies, text, std::min(fewer, limits.boundedPreemptions), limits.boundedRuns);
        result.runs = bounded.runs;
        // BoundedSearch goes up by preemption count and stops below the schedule found, so a
        // schedule it finds has the fewest.
        if (bounded.schedule) {
            result.schedule = bounded.schedule;
            result.fewestProven = true;
        } else if (result.schedule && bounded.complete == fewer) {
            result.fewestProven = true;
        }
    }
    // Taken from whichever search ran last: Fewest, or Any after the limit.
    result.impossible = ended == TextSearch::Ended::Exhausted;
    result.states = search.States();
    result.memoryBytes = search.MemoryBytes();
    return result;
}

}  // namespace racelab
