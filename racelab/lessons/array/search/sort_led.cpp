#include "lessons/array/search/sort_led.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "execution/execution.h"
#include "execution/text_hash.h"
#include "lessons/array/search/index_table.h"
#include "lessons/array/search/positions.h"
#include "lessons/array/search/shapes.h"

namespace racelab::array_lesson {

namespace {

using Position = WorkerPositions::Position;

// The multiply worker's steps on each element, and its insertions: the
// same in every run.
struct MultiplySteps {
    struct Doubling {
        std::uint32_t read = 0;
        std::uint32_t write = 0;
    };
    std::uint32_t count = 0;
    std::array<std::vector<Doubling>, kArraySize> doublings;  // each element's, in order
    std::array<std::uint32_t, kArraySize> printRead{};        // its print read of each element
    std::array<int, kArraySize> elementOfSlot{};  // the element each printed value reads
    std::vector<WorkerShape::Insertion> insertions;

    explicit MultiplySteps(const WorkerShape& shape)
        : count(shape.steps), insertions(shape.insertions)
    {
        for (const WorkerShape::Doubling& doubling : shape.doublings)
            doublings[static_cast<std::size_t>(doubling.element)].push_back(
                {doubling.step - 1, doubling.step});
        for (std::size_t slot = 0; slot < shape.printReads.size(); ++slot) {
            const auto element = static_cast<std::size_t>(shape.printReads[slot].element);
            printRead[element] = shape.printReads[slot].step;
            elementOfSlot[slot] = shape.printReads[slot].element;
        }
    }
};

// An element: the value the sort wrote there last (or its initial value),
// which of the element's doublings read it after that, and one that read
// before and writes after, if any.
struct Element {
    std::uint32_t value = 0;
    std::uint32_t pendingValue = 0;  // what that doubling writes
    std::uint8_t from = 0;           // the first doubling, in order, that read after the write
    std::uint8_t pending = 0;        // 0, or 1 + that doubling's number

    bool operator==(const Element&) const = default;
};

using Elements = std::array<Element, kArraySize>;
using Reads = std::array<std::uint32_t, kArraySize>;

struct ElementsHash {
    std::uint64_t operator()(const Elements& elements) const
    {
        std::uint64_t h = 0;
        for (const Element& e : elements) {
            h = detail::Mix(h ^ ((static_cast<std::uint64_t>(e.value) << 32) | e.pendingValue));
            h = detail::Mix(h ^ (static_cast<std::uint64_t>(e.from) << 8 | e.pending));
        }
        return h;
    }
};

// Where the sort stands, how much of the text is printed, the elements, and
// what the multiply worker's print reads returned (the last two by their
// number in the search's pools).
struct State {
    Position sort = WorkerPositions::kStart;
    std::uint32_t printed = 0;    // characters of the text printed so far
    std::uint16_t committed = 0;  // the multiply steps whose insertions are in `printed`
    std::uint16_t readMask = 0;   // a bit per element whose print read by multiply is done
    std::uint32_t elements = 0;
    std::uint32_t reads = 0;

    bool operator==(const State&) const = default;
    std::uint64_t Hash() const
    {
        const std::uint64_t h = detail::Mix((static_cast<std::uint64_t>(sort) << 32) | printed);
        return detail::Mix(h ^
                           (static_cast<std::uint64_t>(committed) << 48 |
                            static_cast<std::uint64_t>(readMask) << 32 | elements) ^
                           (static_cast<std::uint64_t>(reads) << 20));
    }
};

struct Record {
    State state;
    std::uint32_t parent = 0;
    std::uint16_t least = 0;   // the multiply steps taken before the sort's step here
    bool sortStepped = false;  // the sort took a step here (not at the start or its end)
};

class Search {
public:
    Search(const Setup& setup, const std::string& text, const Prospects& prospects)
        : sort_(setup, kSort), multiply_(WorkerShapes()[kMultiply]), text_(text),
          prospects_(prospects)
    {
    }

    SortLedResult Run(std::size_t limit, std::uint64_t seed)
    {
        SortLedResult result;
        Add(Start(), 0, 0, false);
        std::vector<std::pair<std::uint32_t, std::size_t>> stack{{0, 0}};
        std::vector<std::vector<std::uint32_t>> candidates{Moves(0, seed)};
        while (!stack.empty()) {
            auto& [index, tried] = stack.back();
            if (tried == 0 && IsGoal(index)) {
                result.ended = SortLedResult::Ended::Found;
                result.choices = Choices(index);
                break;
            }
            if (tried == candidates.back().size()) {
                stack.pop_back();
                candidates.pop_back();
                continue;
            }
            const std::uint32_t taken = candidates.back()[tried++];
            const std::uint32_t from = index;
            State next;
            if (!Step(records_[from].state, taken, next))
                continue;
            if (visits_ >= limit) {
                result.ended = SortLedResult::Ended::Limit;
                break;
            }
            const bool stepped = sort_.Next(records_[from].state.sort).kind != ModelStep::End;
            if (const auto [at, changed] = Add(next, from, taken, stepped); changed) {
                ++visits_;
                stack.emplace_back(at, 0);
                candidates.push_back(Moves(at, seed));
            }
            memory_ = std::max(memory_, MemoryBytes(stack.size()));
        }
        if (stack.empty())
            result.ended = SortLedResult::Ended::Exhausted;
        result.states = visits_;
        result.memoryBytes = memory_;
        return result;
    }

private:
    State Start()
    {
        Elements initial{};
        for (std::size_t x = 0; x < kArraySize; ++x)
            initial[x].value = kInitialValues[x];
        State start;
        start.elements = elements_.Intern(initial);
        start.reads = reads_.Intern(Reads{});
        return start;
    }

    // The value of element x when the multiply worker has taken m steps and
    // the sort has not written it since the state was made.
    std::uint32_t ValueAt(const Element& element, std::size_t x, std::uint32_t m) const
    {
        const auto& doublings = multiply_.doublings[x];
        std::uint32_t value = element.value;
        std::size_t next = element.from;
        if (element.pending != 0) {
            const std::size_t j = element.pending - 1u;
            if (doublings[j].write >= m)
                return value;  // its write and every later doubling are still to come
            value = element.pendingValue;
            next = j + 1;
        }
        for (; next < doublings.size() && doublings[next].write < m; ++next)
            value *= 2u;
        return value;
    }

    // The numbers of multiply steps that the sort's next step can follow,
    // fewest first: each a different outcome, from `least` on. With a seed,
    // some states try them the other way round.
    std::vector<std::uint32_t> Moves(std::uint32_t index, std::uint64_t seed)
    {
        const Record& record = records_[index];
        const ModelStep step = sort_.Next(record.state.sort);
        std::vector<std::uint32_t> bounds;
        switch (step.kind) {
        case ModelStep::Read:
            for (const auto& doubling : multiply_.doublings[step.index])
                bounds.push_back(doubling.write + 1);
            break;
        case ModelStep::Write:
            for (const auto& doubling : multiply_.doublings[step.index]) {
                bounds.push_back(doubling.read + 1);
                bounds.push_back(doubling.write + 1);
            }
            bounds.push_back(multiply_.printRead[step.index] + 1);
            break;
        case ModelStep::Insert:
            for (const auto& insertion : multiply_.insertions)
                bounds.push_back(insertion.step + 1);
            break;
        case ModelStep::End:
            return {multiply_.count};
        }
        std::vector<std::uint32_t> moves{record.least};
        for (const std::uint32_t bound : bounds)
            if (bound > record.least && bound <= multiply_.count)
                moves.push_back(bound);
        std::sort(moves.begin(), moves.end());
        moves.erase(std::unique(moves.begin(), moves.end()), moves.end());
        if (seed != 0 && detail::Mix(record.state.Hash() ^ seed) % 8 == 0)
            std::reverse(moves.begin(), moves.end());
        return moves;
    }

    // The multiply worker takes its steps up to m: its print reads return
    // what the elements hold, and its insertions continue the text.
    bool Advance(State& state, std::uint32_t m)
    {
        const Elements& elements = elements_[state.elements];
        Reads reads = reads_[state.reads];
        bool read = false;
        for (std::size_t x = 0; x < kArraySize; ++x) {
            const std::uint32_t step = multiply_.printRead[x];
            if ((state.readMask & (1u << x)) != 0 || step >= m)
                continue;
            const std::uint32_t value = ValueAt(elements[x], x, step);
            if (!prospects_.MayRead(kMultiply, step, value))
                return false;
            reads[x] = value;
            state.readMask = static_cast<std::uint16_t>(state.readMask | (1u << x));
            read = true;
        }
        if (read)
            state.reads = reads_.Intern(reads);
        return true;
    }

    bool Commit(State& state, std::uint32_t m) const
    {
        for (const WorkerShape::Insertion& insertion : multiply_.insertions) {
            if (insertion.step < state.committed || insertion.step >= m)
                continue;
            const std::string text = insertion.slot < 0
                ? insertion.text
                : std::to_string(reads_[state.reads][static_cast<std::size_t>(
                      multiply_.elementOfSlot[static_cast<std::size_t>(insertion.slot)])]);
            if (text_.compare(state.printed, text.size(), text) != 0)
                return false;
            state.printed += static_cast<std::uint32_t>(text.size());
        }
        state.committed = static_cast<std::uint16_t>(m);
        return true;
    }

    // The sort's next step after the multiply worker's first m steps.
    bool Step(const State& from, std::uint32_t m, State& to)
    {
        to = from;
        const ModelStep step = sort_.Next(from.sort);
        if (!Advance(to, m))
            return false;
        std::uint8_t released = 0;
        switch (step.kind) {
        case ModelStep::Read: {
            const std::uint32_t value = ValueAt(elements_[to.elements][step.index], step.index, m);
            if (!prospects_.MayRead(kSort, sort_.Depth(from.sort), value))
                return false;
            to.sort = sort_.After(from.sort, value, released);
            break;
        }
        case ModelStep::Write: {
            const auto& doublings = multiply_.doublings[step.index];
            Elements elements = elements_[to.elements];
            const Element old = elements[step.index];
            Element written;
            written.value = step.value;
            for (std::size_t j = 0; j < doublings.size(); ++j) {
                if (doublings[j].read < m && doublings[j].write >= m) {
                    // It read before this write: what it writes was decided
                    // then, or before the sort's write before this one.
                    written.pending = static_cast<std::uint8_t>(j + 1);
                    written.pendingValue = old.pending == j + 1
                        ? old.pendingValue
                        : 2u * ValueAt(old, step.index, doublings[j].read);
                }
                if (doublings[j].read < m)
                    written.from = static_cast<std::uint8_t>(j + 1);
            }
            elements[step.index] = written;
            to.elements = elements_.Intern(elements);
            to.sort = sort_.After(from.sort, 0, released);
            break;
        }
        case ModelStep::Insert: {
            if (!Commit(to, m))
                return false;
            const std::string_view text = sort_.Text(step);
            if (text_.compare(to.printed, text.size(), text) != 0)
                return false;
            to.printed += static_cast<std::uint32_t>(text.size());
            to.sort = sort_.After(from.sort, 0, released);
            break;
        }
        case ModelStep::End:
            if (!Commit(to, m) || to.printed != text_.size())
                return false;
            break;
        }
        return Hopeful(to, m);
    }

    bool Hopeful(const State& state, std::uint32_t m)
    {
        const Elements& elements = elements_[state.elements];
        std::array<std::uint32_t, kArraySize> values{};
        for (std::size_t x = 0; x < kArraySize; ++x)
            values[x] = ValueAt(elements[x], x, m);
        Prospects::Standing standing;
        standing.steps = {sort_.Depth(state.sort), m};
        standing.sortNext = sort_.Next(state.sort);
        standing.values = values;
        // The multiply worker's next step, when it writes a doubled value.
        for (std::size_t x = 0; x < kArraySize; ++x) {
            for (std::size_t j = 0; j < multiply_.doublings[x].size(); ++j) {
                const auto& doubling = multiply_.doublings[x][j];
                if (doubling.write != m)
                    continue;
                standing.multiplyNext.kind = ModelStep::Write;
                standing.multiplyNext.index = static_cast<std::uint8_t>(x);
                const Element& element = elements[x];
                standing.multiplyNext.value = element.pending == j + 1
                    ? element.pendingValue
                    : 2u * ValueAt(element, x, doubling.read);
            }
        }
        held_.clear();
        sort_.Held(state.sort, held_);
        standing.sortHolds = held_;
        return prospects_.Possible(standing);
    }

    bool IsGoal(std::uint32_t index) const
    {
        const State& state = records_[index].state;
        return sort_.Next(state.sort).kind == ModelStep::End &&
            state.committed == multiply_.count && state.printed == text_.size();
    }

    // The state's number, and whether it is new or now reached with fewer
    // multiply steps taken than before (then it keeps its new way there and
    // is searched again). A state is never its own ancestor (the sort steps
    // on), and one reached before was searched whole.
    std::pair<std::uint32_t, bool> Add(const State& state, std::uint32_t parent,
                                       std::uint32_t least, bool sortStepped)
    {
        const std::uint64_t hash = state.Hash();
        const auto candidate = static_cast<std::uint32_t>(records_.size());
        const auto [at, added] = table_.Insert(
            candidate, hash, [&](std::uint32_t i) { return records_[i].state == state; });
        if (added) {
            records_.push_back({state, parent, static_cast<std::uint16_t>(least), sortStepped});
            return {at, true};
        }
        Record& known = records_[at];
        if (known.least <= least)
            return {at, false};
        known.parent = parent;
        known.least = static_cast<std::uint16_t>(least);
        known.sortStepped = sortStepped;
        return {at, true};
    }

    // The worker of each step: before each of the sort's steps the
    // multiply worker's steps up to the number chosen there, and after the
    // sort's last step the multiply worker's remaining ones.
    std::vector<Worker> Choices(std::uint32_t goal) const
    {
        std::vector<std::uint32_t> path;
        for (std::uint32_t at = goal; at != 0; at = records_[at].parent)
            path.push_back(at);
        std::reverse(path.begin(), path.end());
        std::vector<Worker> choices;
        std::uint32_t taken = 0;
        for (const std::uint32_t at : path) {
            const std::uint32_t least = records_[at].least;
            choices.insert(choices.end(), least - taken, kMultiply);
            taken = least;
            if (records_[at].sortStepped)
                choices.push_back(kSort);
        }
        choices.insert(choices.end(), multiply_.count - taken, kMultiply);
        return choices;
    }

    std::size_t MemoryBytes(std::size_t stack) const
    {
        return records_.capacity() * sizeof(Record) + table_.MemoryBytes() + sort_.MemoryBytes() +
            elements_.MemoryBytes() + reads_.MemoryBytes() +
            stack * (sizeof(std::pair<std::uint32_t, std::size_t>) + 64);
    }

    WorkerPositions sort_;
    MultiplySteps multiply_;
    const std::string& text_;
    const Prospects& prospects_;
    std::vector<Record> records_;
    IndexTable table_;
    Pool<Elements, ElementsHash> elements_;
    Pool<Reads, ValuesHash> reads_;
    std::uint64_t visits_ = 0;  // states searched, a state searched again counted again
    std::vector<std::uint32_t> held_;
    std::size_t memory_ = 0;
};

}  // namespace

bool TakesLocks(const Setup& setup)
{
    Execution execution(setup);
    RunOptions options;
    options.trace = true;
    Outcome outcome;
    execution.Run(Schedule{kSort, {}}, options, outcome);
    return std::any_of(outcome.events.begin(), outcome.events.end(),
                       [](const Event& event) { return event.locksTaken != 0; });
}

SortLedResult SearchLedBySort(const Setup& setup, const std::string& text,
                              const Prospects& prospects, std::size_t limit, std::uint64_t seed)
{
    Search search(setup, text, prospects);
    return search.Run(limit, seed);
}

}  // namespace racelab::array_lesson
