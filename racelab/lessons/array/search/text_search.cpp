#include "lessons/array/search/text_search.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <memory>
#include <vector>

#include "execution/text_hash.h"
#include "lessons/array/search/index_table.h"
#include "lessons/array/search/positions.h"
#include "lessons/array/search/prospects.h"
#include "lessons/array/search/shapes.h"
#include "lessons/array/search/sort_led.h"
#include "lessons/array/search/text_split.h"

namespace racelab::array_lesson {

namespace {

constexpr std::uint8_t kNobody = 2;
using Values = std::array<std::uint32_t, kArraySize>;

// Where both workers stand, what they hold, the array (by its number in
// the search's pool), how much of the text is printed, who took the last
// step and, when the search orders independent steps, what the multiply
// worker's last step was.
struct Key {
    std::array<std::uint32_t, 2> at{};
    std::uint32_t array = 0;
    std::uint32_t printed = 0;
    std::uint16_t multiplyStep = 0;  // 0: the last step was not the multiply worker's
    std::uint8_t holds = 0;          // the sort's locks in the low four bits
    std::uint8_t running = kNobody;

    bool operator==(const Key&) const = default;

    std::uint8_t Holds(Worker worker) const { return worker == kSort ? holds & 0x0F : holds >> 4; }
    void SetHolds(Worker worker, unsigned locks)
    {
        holds = static_cast<std::uint8_t>(worker == kSort ? (holds & 0xF0) | locks
                                                          : (holds & 0x0F) | (locks << 4));
    }
    std::uint64_t Hash() const
    {
        std::uint64_t h = detail::Mix((static_cast<std::uint64_t>(at[0]) << 32) | at[1]);
        h = detail::Mix(h ^ ((static_cast<std::uint64_t>(array) << 32) | printed));
        return detail::Mix(h ^
                           (static_cast<std::uint64_t>(multiplyStep) << 16 |
                            static_cast<std::uint64_t>(holds) << 8 | running));
    }
};

struct Record {
    Key key;
    std::uint32_t parent = 0;
    std::uint16_t cost = 0;         // preemptions on the way here
    std::uint8_t chosen = kNobody;  // who took the step that led here
    bool hopeless = false;          // can no longer print the rest of the text
};

// A step as the order of independent steps needs it: the multiply worker's
// last one, kept in the state.
std::uint16_t Encode(const ModelStep& step)
{
    const unsigned locks = step.acquire != 0 || step.release != 0 ? 1u : 0u;
    return static_cast<std::uint16_t>(
        1u + (locks << 10 | static_cast<unsigned>(step.kind) << 8 | step.index));
}

// Whether two steps of the two workers give the same state in either order:
// they touch different elements, or both only read one; at most one of them
// inserts; neither takes or leaves a lock.
bool Independent(std::uint16_t encoded, const ModelStep& step)
{
    const unsigned code = encoded - 1u;
    const auto kind = static_cast<ModelStep::Kind>(code >> 8 & 3u);
    const auto index = static_cast<std::uint8_t>(code & 0xFFu);
    if ((code >> 10) != 0 || step.acquire != 0 || step.release != 0)
        return false;
    if (kind == ModelStep::Insert || step.kind == ModelStep::Insert)
        return kind != step.kind;
    return index != step.index || (kind == ModelStep::Read && step.kind == ModelStep::Read);
}

// The workers' positions, the arrays reached and the text: what every part
// of the search shares, and what it learns about the workers' steps stays
// for the next.
class Space {
public:
    Space(const Setup& setup, const std::string& text, const Prospects& prospects,
          WorkerPositions::Kind kind = WorkerPositions::Kind::Merged)
        : positions_{std::make_unique<WorkerPositions>(setup, kSort, kind),
                     std::make_unique<WorkerPositions>(setup, kMultiply, kind)},
          text_(text), prospects_(prospects)
    {
        arrays_.Intern(kInitialValues);
    }

    enum class Ended { Found, Exhausted, Limit };

    // In the order of preemptions (0-1 breadth first): the goal with the
    // fewest, or none when every state was reached, or the limit, when no
    // goal has fewer preemptions than `reached`.
    Ended Fewest(std::size_t limit, std::vector<Worker>& choices, int& reached)
    {
        const Ended ended = BreadthFirst(limit, choices, reached);
        Measure(queueBytes_);
        return ended;
    }

    // Depth first, over every state once, the worker that ran last first,
    // but in a share of states (chosen by the seed) the other; of steps that
    // do not depend on each other, only the sort's before the multiply
    // worker's.
    // Depth first for any goal. The states it kept are let go at its end,
    // and what the workers' positions learnt stays. A restart begins
    // afresh, but one in the searches' own order (seed 0) goes on from where
    // the last one in that order stopped at its limit, which it would
    // search through again: that one is kept while restarts in other orders
    // run, if it takes no more than `keepBytes`.
    Ended Any(std::size_t limit, std::uint64_t seed, std::size_t keepBytes,
              std::vector<Worker>& choices)
    {
        const bool resume = seed == 0 && !kept_.stack.empty() && kept_.records.size() <= limit;
        if (resume) {
            records_ = std::move(kept_.records);
            table_ = std::move(kept_.table);
            stack_ = std::move(kept_.stack);
        }
        const Ended ended = DepthFirst(limit, seed, resume, [&](std::uint32_t goal) {
            choices = Path(goal);
            return true;
        });
        runStates_ = records_.size();
        if (seed == 0) {
            kept_ = Walk{};
            if (ended == Ended::Limit && WalkBytes() <= keepBytes)
                kept_ = Walk{std::move(records_), std::move(table_), std::move(stack_)};
        }
        records_.clear();
        records_.shrink_to_fit();
        table_.Clear();
        stack_.clear();
        stack_.shrink_to_fit();
        return ended;
    }

    // What each worker inserted, at every goal; needs exact positions.
    Ended AllGoals(std::size_t limit, std::set<std::array<std::string, 2>>& texts)
    {
        const Ended ended = DepthFirst(limit, 0, false, [&](std::uint32_t goal) {
            const Key& key = records_[goal].key;
            texts.insert({positions_[0]->Inserted(key.at[0]), positions_[1]->Inserted(key.at[1])});
            return false;
        });
        return ended == Ended::Limit ? ended : Ended::Exhausted;
    }

    std::uint64_t States() const { return states_; }
    // What the restart kept for the next takes.
    std::size_t KeptBytes() const
    {
        return kept_.records.capacity() * sizeof(Record) + kept_.table.MemoryBytes() +
            kept_.stack.capacity() * sizeof(kept_.stack.front());
    }
    // The states of the last restart, as if it began afresh.
    std::size_t RunStates() const { return runStates_; }
    std::size_t MemoryBytes() const { return memory_; }

private:
    static constexpr std::uint32_t kFull = 0xFFFFFFFF;

    // Fewest() but for measuring what it takes.
    Ended BreadthFirst(std::size_t limit, std::vector<Worker>& choices, int& reached)
    {
        Start(limit, false);
        std::deque<std::pair<std::uint32_t, std::uint16_t>> queue{{0, 0}};
        reached = 0;
        while (!queue.empty()) {
            const auto [index, cost] = queue.front();
            queue.pop_front();
            if (records_[index].cost < cost)
                continue;  // reached more cheaply since
            reached = cost;
            if (records_[index].hopeless)
                continue;
            if (IsGoal(records_[index])) {
                choices = Path(index);
                return Ended::Found;
            }
            const Record from = records_[index];
            for (const Worker worker : Order(from, 0)) {
                Record to;
                if (!Take(from, worker, to))
                    continue;
                to.parent = index;
                to.cost = static_cast<std::uint16_t>(cost + (IsPreemption(from, worker) ? 1 : 0));
                const auto [at, added] = Add(to);
                if (at == kFull)
                    return Ended::Limit;
                if (!added) {
                    if (records_[at].cost <= to.cost)
                        continue;
                    records_[at].cost = to.cost;
                    records_[at].parent = to.parent;
                    records_[at].chosen = to.chosen;
                }
                if (records_[at].hopeless)
                    continue;
                if (to.cost == cost)
                    queue.emplace_front(at, to.cost);
                else
                    queue.emplace_back(at, to.cost);
            }
            queueBytes_ = std::max(queueBytes_, queue.size() * sizeof(queue.front()));
        }
        return Ended::Exhausted;
    }

    // Depth first until `atGoal` says to stop at a goal; or on from where
    // the states and the stack in hand stopped at a lower limit.
    template <class AtGoal>
    Ended DepthFirst(std::size_t limit, std::uint64_t seed, bool resume, const AtGoal& atGoal)
    {
        const Ended ended = DepthFirstSteps(limit, seed, resume, atGoal);
        Measure(0);
        return ended;
    }

    // DepthFirst() but for measuring what it takes.
    template <class AtGoal>
    Ended DepthFirstSteps(std::size_t limit, std::uint64_t seed, bool resume, const AtGoal& atGoal)
    {
        if (resume) {
            limit_ = limit;
            ordered_ = true;
        } else {
            Start(limit, true);
            stack_.assign(1, {0, 0});
        }
        while (!stack_.empty()) {
            auto& [index, tried] = stack_.back();
            if (tried == 0 && IsGoal(records_[index]) && atGoal(index))
                return Ended::Found;
            if (tried == 2 || records_[index].hopeless) {
                stack_.pop_back();
                continue;
            }
            const Record from = records_[index];
            const Worker worker = Order(from, seed)[static_cast<std::size_t>(tried++)];
            Record to;
            if (!Take(from, worker, to))
                continue;
            to.parent = index;
            const auto [at, added] = Add(to);
            if (at == kFull) {
                --tried;  // to be taken again when the search goes on
                return Ended::Limit;
            }
            if (added)
                stack_.emplace_back(at, 0);
        }
        return Ended::Exhausted;
    }

    void Start(std::size_t limit, bool independentOrdered)
    {
        limit_ = limit;
        ordered_ = independentOrdered;
        records_.clear();
        records_.shrink_to_fit();
        records_.reserve(1024);
        table_.Clear();
        Record start;
        Add(start);
    }

    // The state's number, and whether it is new; kFull beyond the limit.
    // A new state is judged at once: one that can no longer print the rest
    // of the text is kept, so that it is not reached again, but not left.
    std::pair<std::uint32_t, bool> Add(Record& record)
    {
        if (ordered_)
            record.key.running = kNobody;  // the preemptions spent do not matter here
        if (records_.size() >= limit_)
            return {kFull, false};
        const auto candidate = static_cast<std::uint32_t>(records_.size());
        const auto result = table_.Insert(candidate, record.key.Hash(), [&](std::uint32_t i) {
            return records_[i].key == record.key;
        });
        if (result.second) {
            record.hopeless = !Hopeful(record.key);
            records_.push_back(record);
            ++states_;
        }
        return result;
    }

    bool Hopeful(const Key& key)
    {
        Prospects::Standing standing;
        standing.steps = {positions_[0]->Depth(key.at[0]), positions_[1]->Depth(key.at[1])};
        standing.values = arrays_[key.array];
        standing.sortNext = positions_[0]->Next(key.at[0]);
        standing.multiplyNext = positions_[1]->Next(key.at[1]);
        standing.sortHolds = positions_[0]->Held(key.at[0]);
        return prospects_.Possible(standing);
    }

    const ModelStep& NextStep(const Key& key, Worker worker) const
    {
        return positions_[worker]->Next(key.at[worker]);
    }

    bool CanGoOn(const Key& key, Worker worker) const
    {
        const ModelStep& step = NextStep(key, worker);
        return step.kind != ModelStep::End && (step.acquire & key.Holds(Other(worker))) == 0;
    }

    bool IsPreemption(const Record& from, Worker worker) const
    {
        return from.key.running != kNobody &&
            from.key.running != static_cast<std::uint8_t>(worker) &&
            CanGoOn(from.key, static_cast<Worker>(from.key.running));
    }

    bool IsGoal(const Record& record) const
    {
        return record.key.printed == text_.size() &&
            NextStep(record.key, kSort).kind == ModelStep::End &&
            NextStep(record.key, kMultiply).kind == ModelStep::End;
    }

    // The worker that ran last first, so that a run goes on as long as it
    // can before the search tries a switch; with a seed, in some states the
    // other first.
    std::array<Worker, 2> Order(const Record& record, std::uint64_t seed) const
    {
        Worker first = static_cast<Worker>(record.chosen == kNobody ? 0 : record.chosen);
        if (seed != 0 && detail::Mix(record.key.Hash() ^ seed) % 10 == 0)
            first = Other(first);
        return {first, Other(first)};
    }

    // The state after the worker's next step, unless it cannot take one,
    // its insertion leaves the text or its print read returns a value the
    // text rules out.
    bool Take(const Record& from, Worker worker, Record& to)
    {
        if (!CanGoOn(from.key, worker))
            return false;
        const std::size_t w = worker;
        const ModelStep step = NextStep(from.key, worker);  // a copy: the positions grow
        if (ordered_ && worker == kSort && from.key.multiplyStep != 0 &&
            Independent(from.key.multiplyStep, step))
            return false;  // the same as the sort's step first, which is tried
        WorkerPositions& positions = *positions_[w];
        to = from;
        to.chosen = static_cast<std::uint8_t>(worker);
        to.key.running = static_cast<std::uint8_t>(worker);
        to.key.multiplyStep = ordered_ && worker == kMultiply ? Encode(step) : 0;
        unsigned holds = from.key.Holds(worker) | step.acquire;
        std::uint8_t released = 0;
        switch (step.kind) {
        case ModelStep::Read: {
            const std::uint32_t value = arrays_[from.key.array][step.index];
            if (!prospects_.MayRead(worker, positions.Depth(from.key.at[w]), value))
                return false;
            to.key.at[w] = positions.After(from.key.at[w], value, released);
            break;
        }
        case ModelStep::Write: {
            Values values = arrays_[from.key.array];
            values[step.index] = step.value;
            to.key.array = arrays_.Intern(values);
            to.key.at[w] = positions.After(from.key.at[w], 0, released);
            break;
        }
        case ModelStep::Insert: {
            const std::string_view inserted = positions.Text(step);
            if (text_.compare(from.key.printed, inserted.size(), inserted) != 0)
                return false;
            to.key.printed += static_cast<std::uint32_t>(inserted.size());
            to.key.at[w] = positions.After(from.key.at[w], 0, released);
            break;
        }
        case ModelStep::End:
            return false;
        }
        holds &= ~static_cast<unsigned>(released);
        holds &= ~static_cast<unsigned>(step.release);
        to.key.SetHolds(worker, holds);
        return true;
    }

    std::vector<Worker> Path(std::uint32_t index) const
    {
        std::vector<Worker> choices;
        for (; index != 0; index = records_[index].parent)
            choices.push_back(static_cast<Worker>(records_[index].chosen));
        std::reverse(choices.begin(), choices.end());
        return choices;
    }

    std::size_t WalkBytes() const
    {
        return records_.capacity() * sizeof(Record) + table_.MemoryBytes() +
            stack_.capacity() * sizeof(stack_.front());
    }

    // What the search takes, at the end of a search: nothing it holds
    // shrinks while it runs, but the queue of the breadth-first search,
    // whose largest size counts.
    void Measure(std::size_t extra)
    {
        const std::size_t now = WalkBytes() + KeptBytes() + arrays_.MemoryBytes() +
            positions_[0]->MemoryBytes() + positions_[1]->MemoryBytes() + extra;
        memory_ = std::max(memory_, now);
    }

    std::array<std::unique_ptr<WorkerPositions>, 2> positions_;
    const std::string& text_;
    const Prospects& prospects_;
    std::size_t limit_ = 0;
    bool ordered_ = false;
    std::vector<Record> records_;
    IndexTable table_;
    std::vector<std::pair<std::uint32_t, int>> stack_;  // depth first: a state, the steps tried
    // The last restart in the searches' own order, stopped at its limit.
    struct Walk {
        std::vector<Record> records;
        IndexTable table;
        std::vector<std::pair<std::uint32_t, int>> stack;
    };
    Walk kept_;
    std::size_t runStates_ = 0;
    std::size_t queueBytes_ = 0;
    Pool<Values, ValuesHash> arrays_;
    std::uint64_t states_ = 0;
    std::size_t memory_ = 0;
};

// The Luby sequence 1, 1, 2, 1, 1, 2, 4, 1, 1, 2, 1, 1, 2, 4, 8, ...: its
// term i, from 1.
std::uint64_t Luby(std::uint64_t i)
{
    for (;;) {
        int k = 1;
        while ((std::uint64_t{1} << k) - 1 < i)
            ++k;
        if (i == (std::uint64_t{1} << k) - 1)
            return std::uint64_t{1} << (k - 1);
        i -= (std::uint64_t{1} << (k - 1)) - 1;
    }
}

// The schedule that the choices make, once a run has checked that it prints
// the text.
std::optional<Schedule> Checked(const Setup& setup, const std::vector<Worker>& choices,
                                const std::string& text)
{
    Execution execution(setup);
    Outcome outcome;
    FollowChoices scheduler(choices);
    execution.Run(scheduler, {}, outcome);
    if (outcome.invalidChoice)
        return std::nullopt;
    const Schedule schedule = outcome.schedule;
    execution.Run(schedule, {}, outcome);
    if (outcome.output != text || outcome.stopped)
        return std::nullopt;
    return schedule;
}

// Whether two steps of a trace must stay in their order.
bool Dependent(const Event& a, const Event& b)
{
    if (a.locksTaken != 0 || a.locksLeft != 0 || b.locksTaken != 0 || b.locksLeft != 0)
        return true;
    if (a.kind == Event::Insert || b.kind == Event::Insert)
        return a.kind == b.kind;
    return a.index == b.index && (a.kind == Event::Write || b.kind == Event::Write);
}

// The order that a run's dependent steps fix: each worker's steps, and for
// each step how many of the other's must come before it (and so before all
// its later steps).
struct FixedOrder {
    std::array<std::vector<std::size_t>, 2> steps;  // each worker's events, in order
    std::array<std::vector<std::size_t>, 2> needs;
};

FixedOrder OrderOf(const Outcome& outcome)
{
    FixedOrder order;
    auto& steps = order.steps;
    for (std::size_t i = 0; i < outcome.events.size(); ++i)
        steps[outcome.events[i].thread].push_back(i);
    for (std::size_t w = 0; w < 2; ++w) {
        const auto& mine = steps[w];
        const auto& theirs = steps[1 - w];
        auto& needs = order.needs[w];
        needs.assign(mine.size() + 1, 0);
        for (std::size_t i = 0; i < mine.size(); ++i) {
            std::size_t need = i > 0 ? needs[i - 1] : 0;
            for (std::size_t j = theirs.size(); j-- > need;) {
                if (theirs[j] < mine[i] &&
                    Dependent(outcome.events[theirs[j]], outcome.events[mine[i]])) {
                    need = j + 1;
                    break;
                }
            }
            needs[i] = need;
        }
    }
    return order;
}

// The workers' steps in the order with the fewest preemptions that keeps
// the fixed order; nothing when no order keeps it.
std::optional<std::vector<Worker>> LeastPreemptedChoices(const FixedOrder& order)
{
    const auto& steps = order.steps;
    const std::size_t sorts = steps[0].size();
    const std::size_t multiplies = steps[1].size();
    // The fewest preemptions to have taken i sort steps and j multiply
    // steps, the last by worker w.
    constexpr int kUnreached = std::numeric_limits<int>::max() / 2;
    const auto at = [&](std::size_t i, std::size_t j, std::size_t w) {
        return (i * (multiplies + 1) + j) * 2 + w;
    };
    std::vector<int> cost((sorts + 1) * (multiplies + 1) * 2, kUnreached);
    std::vector<std::uint8_t> from(cost.size(), 0);
    const auto canGo = [&](std::size_t w, std::size_t i, std::size_t j) {
        const std::size_t mine = w == 0 ? i : j;
        const std::size_t theirs = w == 0 ? j : i;
        return mine < steps[w].size() && order.needs[w][mine] <= theirs;
    };
    if (canGo(0, 0, 0))
        cost[at(1, 0, 0)] = 0;
    if (canGo(1, 0, 0))
        cost[at(0, 1, 1)] = 0;
    for (std::size_t i = 0; i <= sorts; ++i)
        for (std::size_t j = 0; j <= multiplies; ++j)
            for (std::size_t last = 0; last < 2; ++last) {
                const int here = cost[at(i, j, last)];
                if (here == kUnreached)
                    continue;
                for (std::size_t w = 0; w < 2; ++w) {
                    if (!canGo(w, i, j))
                        continue;
                    const int next = here + (w != last && canGo(last, i, j) ? 1 : 0);
                    const std::size_t to = w == 0 ? at(i + 1, j, 0) : at(i, j + 1, 1);
                    if (next < cost[to]) {
                        cost[to] = next;
                        from[to] = static_cast<std::uint8_t>(last);
                    }
                }
            }
    const std::size_t last =
        cost[at(sorts, multiplies, 0)] <= cost[at(sorts, multiplies, 1)] ? 0 : 1;
    if (cost[at(sorts, multiplies, last)] == kUnreached)
        return std::nullopt;
    std::vector<Worker> choices;
    for (std::size_t i = sorts, j = multiplies, w = last; i + j > 0;) {
        choices.push_back(static_cast<Worker>(w));
        const std::size_t before = from[at(i, j, w)];
        (w == 0 ? i : j) -= 1;
        w = before;
    }
    std::reverse(choices.begin(), choices.end());
    return choices;
}

}  // namespace

std::optional<Schedule> Compacted(const Setup& setup, const Schedule& schedule,
                                  const std::string& text)
{
    Execution execution(setup);
    Outcome outcome;
    RunOptions options;
    options.trace = true;
    execution.Run(schedule, options, outcome);
    const auto choices = LeastPreemptedChoices(OrderOf(outcome));
    if (!choices)
        return std::nullopt;
    auto compacted = Checked(setup, *choices, text);
    if (!compacted || compacted->Preemptions() >= schedule.Preemptions())
        return std::nullopt;
    return compacted;
}

namespace {

// What the search learnt of one part of the text's prospects.
struct Decision {
    Space::Ended ended = Space::Ended::Limit;  // Limit: undecided
    std::vector<Worker> choices;               // with Found: the worker of each step
};

// Looks for a schedule in each part of the text's prospects (a way to split
// it between the workers, with all its values known, or all the ways at
// once), depth first with restarts, in turns: round after round, each part
// still undecided gets a restart over both workers' steps and, where the
// workers take no lock, one led by the sort, each in another order and
// within `base` states times the round's term of the Luby sequence
// (1, 1, 2, 1, 1, 2, 4, ...: restarts that end early cost little, and now
// and then a long one goes deeper). A part is decided when a schedule is
// found in it or a search exhausts it, and left undecided when it has spent
// `limits.anyStates` states in each search, or all parts together
// `totalStates`. Turns keep a part that is hard to decide from holding up
// one that is easy: most ways that a text's values allow are ruled out in
// a few thousand states, while ruling out others takes millions; and each
// search finds at once some schedules that the other misses. A restart in
// the searches' own order would search again all that the last one in that
// order searched, and goes on from where that one stopped instead, while
// what the stopped ones keep takes no more than kKeptBytes. With
// `firstOnly`, the first schedule found ends the search.
std::vector<Decision> Decide(const Setup& setup, const std::string& text,
                             const std::vector<Prospects>& parts, const TextSearchLimits& limits,
                             std::size_t totalStates, bool firstOnly, TextSearchResult& result)
{
    // At most this much is kept of stopped restarts for the next ones.
    constexpr std::size_t kKeptBytes = std::size_t{128} << 20;
    if (parts.empty())
        return {};
    const bool led = !TakesLocks(setup);
    const std::size_t base = std::max<std::size_t>(limits.restartStates / parts.size(), 16'384);
    struct Part {
        std::unique_ptr<Space> space;
        std::size_t depthFirstStates = 0;
        std::size_t ledStates = 0;
        // The last restart led by the sort in its own order, stopped at its
        // limit, and the states it counts: a larger restart in that order
        // would search them again, and goes on from there instead.
        std::unique_ptr<SortLedSearch> ledRestart;
        std::size_t ledRestartStates = 0;
    };
    std::vector<Part> searched(parts.size());
    std::vector<Decision> decisions(parts.size());
    const auto undecided = [&](std::size_t i) {
        return decisions[i].ended == Space::Ended::Limit &&
            (searched[i].depthFirstStates < limits.anyStates ||
             (led && searched[i].ledStates < limits.anyStates));
    };
    std::size_t used = 0;
    // What the stopped restarts kept for the next, but this part's in the
    // searches' own order, which the one under way in that order replaces.
    const auto keptBytes = [&](const Part* replaced) {
        std::size_t bytes = 0;
        for (const Part& part : searched) {
            if (&part == replaced)
                continue;
            bytes += part.space ? part.space->KeptBytes() : 0;
            bytes += part.ledRestart ? part.ledRestart->MemoryBytes() : 0;
        }
        return bytes;
    };
    const auto memory = [&] {
        std::size_t bytes = 0;
        for (const Part& part : searched)
            bytes += part.space ? part.space->MemoryBytes() : 0;
        result.memoryBytes = std::max(result.memoryBytes, bytes);
    };
    std::uint64_t longest = 0;
    for (std::uint64_t round = 0; used < totalStates; ++round) {
        const std::uint64_t term = Luby(round + 1);
        const std::size_t budget = base * term;
        // The first restart of each larger size goes in the searches' own
        // order, which finds most schedules; the others in other orders.
        const std::uint64_t seed = term > longest ? 0 : round;
        longest = std::max(longest, term);
        bool anyOpen = false;
        for (std::size_t i = 0; i < parts.size() && used < totalStates; ++i) {
            if (!undecided(i))
                continue;
            Part& part = searched[i];
            Decision& decision = decisions[i];
            if (part.depthFirstStates < limits.anyStates) {
                if (!part.space)
                    part.space = std::make_unique<Space>(setup, text, parts[i]);
                const std::uint64_t before = part.space->States();
                const std::size_t others = keptBytes(seed == 0 ? &part : nullptr);
                decision.ended = part.space->Any(
                    std::min(
                        {budget, limits.anyStates - part.depthFirstStates, totalStates - used}),
                    seed, kKeptBytes - std::min(kKeptBytes, others), decision.choices);
                // Counted as a restart from the beginning, as each restart
                // has its own budget; what it searched anew, once.
                const std::size_t states = part.space->RunStates();
                part.depthFirstStates += states;
                used += states;
                result.states += static_cast<std::size_t>(part.space->States() - before);
                memory();
            }
            if (decision.ended == Space::Ended::Limit && led && part.ledStates < limits.anyStates &&
                used < totalStates) {
                const std::size_t ledLimit =
                    std::min({budget, limits.anyStates - part.ledStates, totalStates - used});
                const bool resumed =
                    seed == 0 && part.ledRestart && part.ledRestartStates <= ledLimit;
                std::unique_ptr<SortLedSearch> fresh;
                if (!resumed)
                    fresh = std::make_unique<SortLedSearch>(setup, text, parts[i], seed);
                SortLedSearch& search = resumed ? *part.ledRestart : *fresh;
                const SortLedResult sortLed = search.Run(ledLimit);
                // Counted as a restart from the beginning, as each restart
                // has its own budget; what it searched anew, once.
                part.ledStates += sortLed.states;
                used += sortLed.states;
                result.states += sortLed.newStates;
                if (seed == 0) {
                    if (fresh)
                        part.ledRestart = std::move(fresh);
                    part.ledRestartStates = sortLed.states;
                }
                // The restart just run is kept by now, or still in `fresh`.
                result.memoryBytes = std::max(
                    result.memoryBytes, keptBytes(nullptr) + (fresh ? sortLed.memoryBytes : 0));
                if (seed == 0 &&
                    (sortLed.ended != SortLedResult::Ended::Limit ||
                     keptBytes(nullptr) > kKeptBytes))
                    part.ledRestart.reset();
                if (sortLed.ended == SortLedResult::Ended::Found) {
                    decision.ended = Space::Ended::Found;
                    decision.choices = sortLed.choices;
                } else if (sortLed.ended == SortLedResult::Ended::Exhausted) {
                    decision.ended = Space::Ended::Exhausted;
                }
            }
            if (decision.ended == Space::Ended::Found && firstOnly)
                return decisions;
            if (decision.ended != Space::Ended::Limit)
                part.space.reset();
            if (!undecided(i) || part.ledStates >= limits.anyStates)
                part.ledRestart.reset();
            anyOpen = anyOpen || undecided(i);
        }
        if (!anyOpen)
            break;
    }
    return decisions;
}

// A part of the prospects for each way, with all its values known.
std::vector<Prospects> OnePerWay(const std::vector<TextSplit::Way>& ways)
{
    std::vector<Prospects> parts;
    parts.reserve(ways.size());
    for (const TextSplit::Way& way : ways)
        parts.emplace_back(std::vector<TextSplit::Way>{way}, WorkerShapes());
    return parts;
}

// The text as one worker printed it in this way of making it.
std::string Printed(const WorkerShape& shape, const std::vector<std::uint32_t>& values)
{
    std::string text;
    for (const WorkerShape::Insertion& insertion : shape.insertions)
        text += insertion.slot < 0
            ? insertion.text
            : std::to_string(values[static_cast<std::size_t>(insertion.slot)]);
    return text;
}

}  // namespace

TextSearchResult FindSchedule(const Setup& setup, const std::string& text,
                              const TextSearchLimits& limits)
{
    constexpr std::size_t kMostWays = 4096;
    // A few ways are searched each with all its values known, in turns;
    // more, all at once.
    constexpr std::size_t kWaysOneByOne = 8;
    TextSearchResult result;
    const auto& shapes = WorkerShapes();
    const TextSplit split(text, shapes);
    const auto ways =
        split.Possible() ? split.Ways(kMostWays) : std::optional<std::vector<TextSplit::Way>>{};
    if (!split.Possible() || (ways && ways->empty())) {
        result.impossible = true;
        return result;
    }
    const Prospects prospects = ways ? Prospects(*ways, shapes) : Prospects(split, shapes);
    std::vector<Worker> choices;
    int reached = 0;
    Space::Ended ended = Space::Ended::Limit;
    {
        Space space(setup, text, prospects);
        ended = space.Fewest(limits.fewestStates, choices, reached);
        result.states += space.States();
        result.memoryBytes = space.MemoryBytes();
    }  // its states are let go before any other search begins
    if (ended == Space::Ended::Found) {
        result.schedule = Checked(setup, choices, text);
        result.fewestProven = result.schedule.has_value();
        if (result.schedule)
            result.fewestAtLeast = static_cast<int>(result.schedule->Preemptions());
    } else if (ended == Space::Ended::Limit) {
        result.fewestAtLeast = reached;
        const std::vector<Prospects> parts = ways && ways->size() <= kWaysOneByOne
            ? OnePerWay(*ways)
            : std::vector<Prospects>{prospects};
        const auto decisions =
            Decide(setup, text, parts, limits, 2 * limits.anyStates * parts.size(), true, result);
        ended = std::all_of(decisions.begin(), decisions.end(),
                            [](const Decision& d) { return d.ended == Space::Ended::Exhausted; })
            ? Space::Ended::Exhausted
            : Space::Ended::Limit;
        for (const Decision& decision : decisions)
            if (decision.ended == Space::Ended::Found) {
                ended = Space::Ended::Found;
                choices = decision.choices;
            }
        if (ended == Space::Ended::Found)
            result.schedule = Checked(setup, choices, text);
        if (result.schedule)
            if (auto fewer = Compacted(setup, *result.schedule, text))
                result.schedule = std::move(fewer);
        result.fewestProven = result.schedule &&
            static_cast<int>(result.schedule->Preemptions()) <= result.fewestAtLeast;
    }
    result.impossible = ended == Space::Ended::Exhausted;
    return result;
}

std::optional<std::set<std::array<std::string, 2>>>
WorkersTexts(const Setup& setup, const std::string& text, const TextSearchLimits& limits)
{
    constexpr std::size_t kMostWays = 1024;
    const auto& shapes = WorkerShapes();
    const TextSplit split(text, shapes);
    std::set<std::array<std::string, 2>> texts;
    if (!split.Possible())
        return texts;
    const auto ways = split.Ways(kMostWays);
    if (!ways)
        return std::nullopt;
    TextSearchResult searched;
    const auto decisions =
        Decide(setup, text, OnePerWay(*ways), limits, limits.waysStates, false, searched);
    for (std::size_t i = 0; i < ways->size(); ++i) {
        if (decisions[i].ended == Space::Ended::Limit)
            return std::nullopt;
        if (decisions[i].ended == Space::Ended::Found && Checked(setup, decisions[i].choices, text))
            texts.insert({Printed(shapes[0], (*ways)[i].values[0]),
                          Printed(shapes[1], (*ways)[i].values[1])});
    }
    return texts;
}

}  // namespace racelab::array_lesson
