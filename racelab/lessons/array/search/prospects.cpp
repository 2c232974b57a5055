#include "lessons/array/search/prospects.h"

#include <algorithm>
#include <bit>
#include <optional>

#include "execution/execution.h"
#include "step_layout.h"

namespace racelab::array_lesson {

namespace {

bool Allows(const std::vector<std::uint32_t>& allowed, std::uint32_t value)
{
    return std::binary_search(allowed.begin(), allowed.end(), value);
}

// The passes the sort has finished, when it has taken this many steps.
int PassesDone(std::uint32_t sortSteps)
{
    int done = 0;
    while (done < steps::kElements &&
           sortSteps >= static_cast<std::uint32_t>(steps::SortPassBegin(done + 1)))
        ++done;
    return done;
}

// Numbers of doublings from 0 to kDoublings, a bit each.
class DoublingSet {
public:
    void Add(int doublings)
    {
        words_[static_cast<std::size_t>(doublings) / 64] |= std::uint64_t{1} << (doublings % 64);
    }
    // The most doublings in the set that are no more than `most`; -1 if none.
    int MostUpTo(int most) const
    {
        auto word = static_cast<std::size_t>(most) / 64;
        std::uint64_t bits = words_[word] & (~std::uint64_t{0} >> (63 - most % 64));
        for (;;) {
            if (bits != 0)
                return static_cast<int>(word * 64) + 63 - std::countl_zero(bits);
            if (word == 0)
                return -1;
            bits = words_[--word];
        }
    }

private:
    static_assert(kDoublings < 128);
    std::array<std::uint64_t, 2> words_{};
};

}  // namespace

Prospects::Prospects(const TextSplit& split, const std::array<WorkerShape, 2>& shapes)
    : shapes_(shapes)
{
    for (const Worker worker : {kSort, kMultiply})
        for (std::size_t slot = 0; slot < shapes[worker].printReads.size(); ++slot)
            allowed_[worker].push_back(split.Candidates(worker, static_cast<int>(slot)));
    Prepare();
}

Prospects::Prospects(const std::vector<TextSplit::Way>& ways,
                     const std::array<WorkerShape, 2>& shapes)
    : shapes_(shapes)
{
    for (const Worker worker : {kSort, kMultiply}) {
        const std::size_t w = worker;
        allowed_[w].resize(shapes[w].printReads.size());
        for (const TextSplit::Way& way : ways)
            for (std::size_t slot = 0; slot < way.values[w].size(); ++slot)
                allowed_[w][slot].push_back(way.values[w][slot]);
        for (auto& allowed : allowed_[w]) {
            std::sort(allowed.begin(), allowed.end());
            allowed.erase(std::unique(allowed.begin(), allowed.end()), allowed.end());
        }
    }
    Prepare();
}

void Prospects::Prepare()
{
    const std::uint32_t steps = shapes_[kMultiply].steps;
    for (auto& coming : doublingsFrom_)
        coming.assign(steps + 2, 0);
    for (const WorkerShape::Doubling& doubling : shapes_[kMultiply].doublings)
        for (std::uint32_t m = 0; m <= doubling.step; ++m)
            ++doublingsFrom_[static_cast<std::size_t>(doubling.element)][m];
    for (const Worker worker : {kSort, kMultiply}) {
        const WorkerShape& shape = shapes_[worker];
        for (std::size_t slot = 0; slot < shape.printReads.size(); ++slot) {
            Read read{worker,
                      shape.printReads[slot].step,
                      shape.printReads[slot].element,
                      allowed_[worker][slot],
                      {}};
            for (const std::uint32_t value : read.allowed)
                for (const Lineage& lineage : LineagesOf(value))
                    read.lineages.push_back(lineage);
            reads_.push_back(std::move(read));
        }
    }
    std::stable_sort(reads_.begin(), reads_.end(),
                     [](const Read& a, const Read& b) { return a.element < b.element; });
    for (std::size_t e = 0; e <= kArraySize; ++e)
        readsFrom_[e] = static_cast<std::size_t>(
            std::find_if(reads_.begin(), reads_.end(),
                         [&](const Read& read) { return read.element >= static_cast<int>(e); }) -
            reads_.begin());

    doublingsFromOn_.assign((steps + 2) * (kArraySize + 1), 0);
    for (std::uint32_t m = 0; m <= steps + 1; ++m)
        for (std::size_t p = kArraySize; p-- > 0;)
            doublingsFromOn_[m * (kArraySize + 1) + p] = static_cast<std::uint16_t>(
                doublingsFromOn_[m * (kArraySize + 1) + p + 1] + doublingsFrom_[p][m]);

    for (std::size_t i = 0; i < reads_.size(); ++i) {
        const Read& read = reads_[i];
        Coming coming;
        coming.step = read.step;
        coming.read = static_cast<std::uint16_t>(i);
        coming.element = static_cast<std::uint8_t>(read.element);
        coming.one = read.lineages.size() == 1;
        if (coming.one)
            coming.only = read.lineages[0];
        coming_[read.worker].push_back(coming);
    }
    for (const Worker worker : {kSort, kMultiply}) {
        auto& coming = coming_[worker];
        std::stable_sort(coming.begin(), coming.end(),
                         [](const Coming& a, const Coming& b) { return a.step < b.step; });
        const std::uint32_t last = coming.empty() ? 0 : coming.back().step;
        auto& from = comingFrom_[worker];
        for (std::uint32_t s = 0; s <= last + 1; ++s)
            from.push_back(static_cast<std::uint16_t>(
                std::lower_bound(
                    coming.begin(), coming.end(), s,
                    [](const Coming& c, std::uint32_t step) { return c.step < step; }) -
                coming.begin()));
    }
}

std::span<const Prospects::Coming> Prospects::ComingReads(std::size_t worker,
                                                          std::uint32_t steps) const
{
    const auto& from = comingFrom_[worker];
    const std::size_t begin = steps < from.size() ? from[steps] : coming_[worker].size();
    return std::span<const Coming>(coming_[worker]).subspan(begin);
}

std::size_t Prospects::DoublingsFromOn(std::size_t element, std::uint32_t steps) const
{
    const std::size_t rows = doublingsFromOn_.size() / (kArraySize + 1);
    return doublingsFromOn_[std::min<std::size_t>(steps, rows - 1) * (kArraySize + 1) + element];
}

std::span<const Prospects::Read> Prospects::Reads(int first, int end) const
{
    const std::size_t begin = readsFrom_[static_cast<std::size_t>(first)];
    return std::span<const Read>(reads_).subspan(begin,
                                                 readsFrom_[static_cast<std::size_t>(end)] - begin);
}

std::size_t Prospects::DoublingsFrom(std::size_t element, std::uint32_t steps) const
{
    const auto& coming = doublingsFrom_[element];
    return coming[std::min<std::size_t>(steps, coming.size() - 1)];
}

bool Prospects::MayRead(Worker worker, std::uint32_t step, std::uint32_t value) const
{
    const WorkerShape& shape = shapes_[worker];
    if (step >= shape.slotReadAt.size() || shape.slotReadAt[step] < 0)
        return true;
    return Allows(allowed_[worker][static_cast<std::size_t>(shape.slotReadAt[step])], value);
}

bool Prospects::Possible(const Standing& standing) const
{
    const int done = standing.steps[0] < static_cast<std::uint32_t>(steps::kPrintArray)
        ? 0
        : PassesDone(standing.steps[0]);
    return FinalElementsAgree(standing, done) && LineagesRemain(standing, done) &&
        PassTakesWhatLands(standing, done);
}

// An element the sort is done with holds its value until the multiply
// worker's doublings of it, all still to come, double it in turn: its print
// reads can return only these values, the multiply worker's (after all its
// doublings) only the last.
bool Prospects::FinalElementsAgree(const Standing& standing, int passesDone) const
{
    const std::uint32_t multiplied = standing.steps[1];
    const ModelStep& next = standing.multiplyNext;
    for (const Read& read : Reads(0, passesDone)) {
        if (read.step < standing.steps[read.worker])
            continue;
        const auto e = static_cast<std::size_t>(read.element);
        std::uint32_t value = standing.values[e];
        bool agrees = Allows(read.allowed, value);
        std::uint32_t from = multiplied;
        if (next.kind == ModelStep::Write && next.index == read.element) {
            // Its doubling is read already: it writes twice what it read.
            value = next.value;
            agrees = agrees || Allows(read.allowed, value);
            ++from;
        }
        const std::size_t coming = DoublingsFrom(e, from);
        if (read.worker == kMultiply) {
            if (!Allows(read.allowed, Doubled(value, coming)))
                return false;
            continue;
        }
        for (std::size_t k = 0; k < coming && !agrees; ++k) {
            value *= 2u;
            agrees = Allows(read.allowed, value);
        }
        if (!agrees)
            return false;
    }
    return true;
}

// The pass for [p] puts into [p] the element it takes as the smallest, so
// where the values printed from [p] rule out every lineage but some, the
// pass has to take an element that holds one of them. It takes only the
// element it has just compared, so once it has compared every such element
// and taken none, it never will: unless [p] holds one itself (a doubling
// of [p] read before the swap writes it can put it back) or the multiply
// worker's doubling still to be written brings one.
bool Prospects::PassTakesWhatLands(const Standing& standing, int passesDone) const
{
    const int pass = passesDone;
    if (pass >= steps::kElements ||
        standing.steps[0] < static_cast<std::uint32_t>(steps::kPrintArray))
        return true;
    const int offset = static_cast<int>(standing.steps[0]) - steps::SortPassBegin(pass);
    const int comparisons = 2 * (steps::kElements - pass);
    // Before its next read of the element it holds as the smallest: the
    // elements up to the one before it are compared.
    const bool readsSmallest =
        (offset < comparisons && offset % 2 == 1) || offset == comparisons + 1;
    if (!readsSmallest || standing.sortNext.kind != ModelStep::Read)
        return true;
    const int compared = offset < comparisons ? pass + offset / 2 : steps::kElements;
    const int smallest = standing.sortNext.index;
    const ModelStep& next = standing.multiplyNext;
    for (const Read& read : Reads(pass, pass + 1)) {
        if (read.step < standing.steps[read.worker])
            continue;
        const auto holdsOne = [&](std::uint32_t value) {
            for (const Lineage& have : LineagesOf(value))
                for (const Lineage& want : read.lineages)
                    if (have.origin == want.origin && have.doublings <= want.doublings)
                        return true;
            return false;
        };
        bool open = holdsOne(standing.values[static_cast<std::size_t>(pass)]) ||
            holdsOne(standing.values[static_cast<std::size_t>(smallest)]) ||
            (next.kind == ModelStep::Write && next.index >= pass && holdsOne(next.value));
        for (int element = compared; element < steps::kElements && !open; ++element)
            open = holdsOne(standing.values[static_cast<std::size_t>(element)]);
        if (!open)
            return false;
    }
    return true;
}

// Every value still to be printed from an element the sort is not done with
// stems from a lineage that those elements, or the workers, hold now, with
// no more doublings than it will have then. And as each doubling still to
// come adds one to one value's doublings, those of the elements the sort
// is not done with add up to at least what these values still need.
bool Prospects::LineagesRemain(const Standing& standing, int passesDone) const
{
    // By origin, the numbers of doublings that the held values of that
    // lineage have.
    std::array<DoublingSet, kArraySize> held;
    const auto hold = [&](std::uint32_t value) {
        for (const Lineage& lineage : LineagesOf(value))
            held[lineage.origin].Add(lineage.doublings);
    };
    for (std::size_t element = static_cast<std::size_t>(passesDone); element < kArraySize;
         ++element)
        hold(standing.values[element]);
    for (const std::uint32_t value : standing.sortHolds)
        hold(value);
    const ModelStep& next = standing.multiplyNext;
    if (next.kind == ModelStep::Write && next.index >= passesDone)
        hold(next.value);

    // The fewest doublings that a lineage still needs to give the value.
    const auto needs = [&](const Lineage& lineage) -> std::optional<int> {
        const int most = held[lineage.origin].MostUpTo(lineage.doublings);
        if (most < 0)
            return std::nullopt;
        return lineage.doublings - most;
    };
    std::array<int, kArraySize> needed{};
    for (const std::size_t worker : {kSort, kMultiply})
        for (const Coming& coming : ComingReads(worker, standing.steps[worker])) {
            if (coming.element < passesDone)
                continue;
            if (coming.one) {
                const Lineage& lineage = coming.only;
                const auto need = needs(lineage);
                if (!need)
                    return false;
                needed[lineage.origin] = std::max(needed[lineage.origin], *need);
                continue;
            }
            int fewest = kDoublings + 1;
            int origin = -1;  // the one lineage that can give it, if one
            for (const Lineage& lineage : reads_[coming.read].lineages)
                if (const auto need = needs(lineage)) {
                    fewest = std::min(fewest, *need);
                    origin = origin == -1 || origin == lineage.origin ? lineage.origin : -2;
                }
            if (origin == -1)
                return false;
            if (origin >= 0)
                needed[static_cast<std::size_t>(origin)] =
                    std::max(needed[static_cast<std::size_t>(origin)], fewest);
        }
    const std::uint32_t after =
        next.kind == ModelStep::Write ? standing.steps[1] + 1 : standing.steps[1];
    const std::size_t coming = DoublingsFromOn(static_cast<std::size_t>(passesDone), after);
    int sum = 0;
    for (const int need : needed)
        sum += need;
    return static_cast<std::size_t>(sum) <= coming;
}

}  // namespace racelab::array_lesson
