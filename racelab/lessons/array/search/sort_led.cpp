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
#include "lessons/array/values.h"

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
    // By number of steps taken and element, at m * kArraySize + x: how many
    // of the element's doublings have written. Asked of every element in
    // every state, it saves a walk through the doublings.
    std::vector<std::uint8_t> writtenBefore;
    // By number of steps taken: a bit for each element whose print read is
    // among them. Asked at every step of the sort, it saves a look at each
    // element.
    std::vector<std::uint16_t> printedBefore;
    // By step: the element the step writes doubled and the doubling's
    // number among the element's, or -1 for a step that writes none.
    std::vector<std::pair<int, std::size_t>> writeAt;

    explicit MultiplySteps(const WorkerShape& shape)
        : count(shape.steps), insertions(shape.insertions),
          writeAt(shape.steps + 1, std::pair<int, std::size_t>{-1, 0})
    {
        for (const WorkerShape::Doubling& doubling : shape.doublings) {
            auto& mine = doublings[static_cast<std::size_t>(doubling.element)];
            writeAt[doubling.step] = {doubling.element, mine.size()};
            mine.push_back({doubling.step - 1, doubling.step});
        }
        for (std::size_t slot = 0; slot < shape.printReads.size(); ++slot) {
            const auto element = static_cast<std::size_t>(shape.printReads[slot].element);
            printRead[element] = shape.printReads[slot].step;
            elementOfSlot[slot] = shape.printReads[slot].element;
        }
        writtenBefore.assign((count + 1) * kArraySize, 0);
        printedBefore.assign(count + 1, 0);
        for (std::uint32_t m = 0; m <= count; ++m)
            for (std::size_t x = 0; x < kArraySize; ++x) {
                for (const Doubling& doubling : doublings[x])
                    writtenBefore[m * kArraySize + x] += doubling.write < m ? 1 : 0;
                if (printRead[x] < m)
                    printedBefore[m] = static_cast<std::uint16_t>(printedBefore[m] | 1u << x);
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

// The elements' hash is the exclusive or of each element's share, so that
// a write to one element changes it by that element's shares alone.
struct ElementsHash {
    static std::uint64_t Share(std::size_t x, const Element& e)
    {
        const std::uint64_t h =
            detail::Mix(((static_cast<std::uint64_t>(e.value) << 32) | e.pendingValue) + x);
        return detail::Mix(h ^ (static_cast<std::uint64_t>(e.from) << 8 | e.pending));
    }
    std::uint64_t operator()(const Elements& elements) const
    {
        std::uint64_t h = 0;
        for (std::size_t x = 0; x < elements.size(); ++x)
            h ^= Share(x, elements[x]);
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

// What Prospects::Possible judges a state by: where the sort stands, the
// multiply steps taken, the values in the array, and what the multiply
// worker's next step writes, when it writes a doubled value (the step
// follows from the steps taken).
struct Outlook {
    std::array<std::uint32_t, kArraySize> values{};
    Position sort = WorkerPositions::kStart;
    std::uint32_t multiplyWrites = 0;
    std::uint16_t m = 0;

    bool operator==(const Outlook&) const = default;
    std::uint64_t Hash() const
    {
        static_assert(kArraySize % 2 == 0, "the values are mixed in pairs");
        std::uint64_t h = detail::Mix((static_cast<std::uint64_t>(sort) << 32) | m);
        for (std::size_t x = 0; x < kArraySize; x += 2)
            h = detail::Mix(h ^ ((static_cast<std::uint64_t>(values[x]) << 32) | values[x + 1]));
        return detail::Mix(h ^ multiplyWrites);
    }
};

struct Record {
    State state;
    std::uint32_t parent = 0;
    std::uint16_t least = 0;   // the multiply steps taken before the sort's step here
    bool sortStepped = false;  // the sort took a step here (not at the start or its end)
};

// A state on the search's stack: its moves are moves_[begin, end), those
// from `next` on still to be tried.
struct Frame {
    std::uint32_t index = 0;
    std::uint32_t begin = 0;
    std::uint32_t next = 0;
    std::uint32_t end = 0;
};

class Search {
public:
    Search(const Setup& setup, const std::string& text, const Prospects& prospects,
           std::uint64_t seed)
        : sort_(setup, kSort), multiply_(WorkerShapes()[kMultiply]), text_(text),
          prospects_(prospects), seed_(seed)
    {
    }

    // Searches on until the limit, from where the last call stopped.
    SortLedResult Run(std::size_t limit)
    {
        SortLedResult result;
        const std::uint64_t before = visits_;
        if (stack_.empty() && records_.empty()) {
            const State start = Start();
            Add(start, start.Hash(), 0, 0, false);
            stack_.push_back(Frame{0, 0, 0, 0});
            Moves(0);
            stack_.back().end = static_cast<std::uint32_t>(moves_.size());
        }
        while (!stack_.empty()) {
            Frame& frame = stack_.back();
            const std::uint32_t index = frame.index;
            if (frame.next == frame.begin && IsGoal(index)) {
                result.ended = SortLedResult::Ended::Found;
                result.choices = Choices(index);
                break;
            }
            if (frame.next == frame.end) {
                moves_.resize(frame.begin);
                stack_.pop_back();
                continue;
            }
            const std::uint32_t taken = moves_[frame.next++];
            const std::uint32_t from = index;
            State next;
            if (!Step(records_[from].state, taken, next))
                continue;
            // A state that cannot print the rest of the text is not
            // searched, nor is one reached before with no more multiply
            // steps taken, hopeful or not: only at the limit does its hope
            // count, as a hopeful step there ends the search. Its hope is
            // asked first, as the answer is nearly always kept from before
            // and rules out most states; the table of states, whose look-up
            // nearly always misses the cache, is asked only of the others.
            if (!Hopeful(OutlookOf(next, taken)))
                continue;
            const std::uint64_t hash = next.Hash();
            if (visits_ < limit && SearchedWith(next, hash, taken))
                continue;
            if (visits_ >= limit) {
                // The next call takes this step again, as a search with a
                // higher limit takes it here.
                --frame.next;
                result.ended = SortLedResult::Ended::Limit;
                break;
            }
            const bool stepped = sort_.Next(records_[from].state.sort).kind != ModelStep::End;
            if (const auto [at, changed] = Add(next, hash, from, taken, stepped); changed) {
                ++visits_;
                const auto begin = static_cast<std::uint32_t>(moves_.size());
                Moves(at);
                stack_.push_back({at, begin, begin, static_cast<std::uint32_t>(moves_.size())});
            }
        }
        if (stack_.empty())
            result.ended = SortLedResult::Ended::Exhausted;
        result.states = visits_;
        result.newStates = visits_ - before;
        // Nothing here ever shrinks: the most it took is what it takes now.
        result.memoryBytes = MemoryBytes();
        return result;
    }

    std::size_t MemoryBytes() const
    {
        return records_.capacity() * sizeof(Record) + table_.MemoryBytes() + sort_.MemoryBytes() +
            elements_.MemoryBytes() + reads_.MemoryBytes() + judged_.capacity() * sizeof(Judged) +
            stack_.capacity() * sizeof(Frame) + moves_.capacity() * sizeof(std::uint32_t);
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
        const std::size_t written = multiply_.writtenBefore[m * kArraySize + x];
        return written > next ? Doubled(value, written - next) : value;
    }

    // The numbers of multiply steps that the sort's next step can follow,
    // fewest first: each a different outcome, from `least` on. With a seed,
    // some states try them the other way round. Appended to moves_.
    void Moves(std::uint32_t index)
    {
        const Record& record = records_[index];
        const ModelStep step = sort_.Next(record.state.sort);
        if (step.kind == ModelStep::End) {
            moves_.push_back(multiply_.count);
            return;
        }
        const std::size_t begin = moves_.size();
        moves_.push_back(record.least);
        const auto offer = [&](std::uint32_t bound) {
            if (bound > record.least && bound <= multiply_.count)
                moves_.push_back(bound);
        };
        switch (step.kind) {
        case ModelStep::Read:
            for (const auto& doubling : multiply_.doublings[step.index])
                offer(doubling.write + 1);
            break;
        case ModelStep::Write:
            for (const auto& doubling : multiply_.doublings[step.index]) {
                offer(doubling.read + 1);
                offer(doubling.write + 1);
            }
            offer(multiply_.printRead[step.index] + 1);
            break;
        case ModelStep::Insert:
            for (const auto& insertion : multiply_.insertions)
                offer(insertion.step + 1);
            break;
        case ModelStep::End:
            break;
        }
        const auto first = moves_.begin() + static_cast<std::ptrdiff_t>(begin);
        std::sort(first, moves_.end());
        moves_.erase(std::unique(first, moves_.end()), moves_.end());
        if (seed_ != 0 && detail::Mix(record.state.Hash() ^ seed_) % 8 == 0)
            std::reverse(moves_.begin() + static_cast<std::ptrdiff_t>(begin), moves_.end());
    }

    // The multiply worker takes its steps up to m: its print reads return
    // what the elements hold, and its insertions continue the text.
    bool Advance(State& state, std::uint32_t m)
    {
        if ((multiply_.printedBefore[m] & ~state.readMask) == 0)
            return true;  // no print read to take: as at most steps
        const Elements& elements = elements_[state.elements];
        Reads reads = reads_[state.reads];
        for (std::size_t x = 0; x < kArraySize; ++x) {
            const std::uint32_t step = multiply_.printRead[x];
            if ((state.readMask & (1u << x)) != 0 || step >= m)
                continue;
            const std::uint32_t value = ValueAt(elements[x], x, step);
            if (!prospects_.MayRead(kMultiply, step, value))
                return false;
            reads[x] = value;
            state.readMask = static_cast<std::uint16_t>(state.readMask | (1u << x));
        }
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

    // The sort's next step after the multiply worker's first m steps,
    // unless it reads or prints what the text rules out; whether the state
    // it leads to can still print the rest is for Hopeful() to judge.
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
            const std::uint64_t hash = elements_.HashOf(to.elements) ^
                ElementsHash::Share(step.index, old) ^ ElementsHash::Share(step.index, written);
            elements_.Prefetch(hash);  // while the sort steps on
            to.sort = sort_.After(from.sort, 0, released);
            to.elements = elements_.Intern(elements, hash);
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
        return true;
    }

    // What the state after m multiply steps is judged by.
    Outlook OutlookOf(const State& state, std::uint32_t m) const
    {
        const Elements& elements = elements_[state.elements];
        Outlook outlook;
        outlook.sort = state.sort;
        outlook.m = static_cast<std::uint16_t>(m);
        for (std::size_t x = 0; x < kArraySize; ++x)
            outlook.values[x] = ValueAt(elements[x], x, m);
        if (const auto [doubled, j] = multiply_.writeAt[m]; doubled >= 0) {
            const auto x = static_cast<std::size_t>(doubled);
            const Element& element = elements[x];
            outlook.multiplyWrites = element.pending == j + 1
                ? element.pendingValue
                : 2u * ValueAt(element, x, multiply_.doublings[x][j].read);
        }
        return outlook;
    }

    // Whether the rest of the text can still be printed from a state with
    // this outlook (Prospects::Possible). Many states share one, as
    // elements kept apart (by the doublings still to write) often hold the
    // same values: the latest answers are kept, one at each place of a
    // table.
    bool Hopeful(const Outlook& outlook)
    {
        Judged& judged = judged_[outlook.Hash() & (judged_.size() - 1)];
        if (judged.known && judged.outlook == outlook)
            return judged.hopeful;
        const bool hopeful = Judge(outlook);
        judged = {outlook, true, hopeful};
        return hopeful;
    }

    bool Judge(const Outlook& outlook) const
    {
        Prospects::Standing standing;
        standing.steps = {sort_.Depth(outlook.sort), outlook.m};
        standing.sortNext = sort_.Next(outlook.sort);
        standing.values = outlook.values;
        // The multiply worker's next step, when it writes a doubled value.
        if (const auto [doubled, j] = multiply_.writeAt[outlook.m]; doubled >= 0) {
            standing.multiplyNext.kind = ModelStep::Write;
            standing.multiplyNext.index = static_cast<std::uint8_t>(doubled);
            standing.multiplyNext.value = outlook.multiplyWrites;
        }
        standing.sortHolds = sort_.Held(outlook.sort);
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
    std::pair<std::uint32_t, bool> Add(const State& state, std::uint64_t hash, std::uint32_t parent,
                                       std::uint32_t least, bool sortStepped)
    {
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

    // Whether the state was reached before with at most `least` multiply
    // steps taken; its hash is state.Hash().
    bool SearchedWith(const State& state, std::uint64_t hash, std::uint32_t least) const
    {
        const std::uint32_t at =
            table_.Find(hash, [&](std::uint32_t i) { return records_[i].state == state; });
        return at != IndexTable::kNone && records_[at].least <= least;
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

    WorkerPositions sort_;
    MultiplySteps multiply_;
    const std::string& text_;
    const Prospects& prospects_;
    std::uint64_t seed_;
    std::vector<Record> records_;
    IndexTable table_;
    Pool<Elements, ElementsHash> elements_;
    Pool<Reads, ValuesHash> reads_;
    std::uint64_t visits_ = 0;  // states searched, a state searched again counted again
    std::vector<Frame> stack_;
    std::vector<std::uint32_t> moves_;  // of the states on the stack, in its order
    // One to a cache line, so that a look-up reads one line rather than two.
    struct alignas(64) Judged {
        Outlook outlook;
        bool known = false;
        bool hopeful = false;
    };
    std::vector<Judged> judged_ = std::vector<Judged>(std::size_t{1} << 16);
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

class SortLedSearch::Impl : public Search {
public:
    using Search::Search;
};

SortLedSearch::SortLedSearch(const Setup& setup, const std::string& text,
                             const Prospects& prospects, std::uint64_t seed)
    : impl_(std::make_unique<Impl>(setup, text, prospects, seed))
{
}

SortLedSearch::~SortLedSearch() = default;

SortLedResult SortLedSearch::Run(std::size_t limit)
{
    return impl_->Run(limit);
}

std::size_t SortLedSearch::MemoryBytes() const
{
    return impl_->MemoryBytes();
}

SortLedResult SearchLedBySort(const Setup& setup, const std::string& text,
                              const Prospects& prospects, std::size_t limit, std::uint64_t seed)
{
    return SortLedSearch(setup, text, prospects, seed).Run(limit);
}

}  // namespace racelab::array_lesson
