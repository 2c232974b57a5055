#include "search/prospects.h"

#include <algorithm>
#include <bitset>
#include <optional>

#include "execution/execution.h"
#include "step_layout.h"

namespace racelab {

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

}  // namespace

Prospects::Prospects(const TextSplit& split, const std::array<WorkerShape, 2>& shapes)
    : shapes_(shapes)
{
    for (const Worker worker : {Worker::Sort, Worker::Multiply})
        for (std::size_t slot = 0; slot < shapes[Slot(worker)].printReads.size(); ++slot)
            allowed_[Slot(worker)].push_back(split.Candidates(worker, static_cast<int>(slot)));
    Prepare();
}

Prospects::Prospects(const TextSplit::Values& way, const std::array<WorkerShape, 2>& shapes)
    : shapes_(shapes)
{
    for (const Worker worker : {Worker::Sort, Worker::Multiply})
        for (const std::uint32_t value : way[Slot(worker)])
            allowed_[Slot(worker)].push_back({value});
    Prepare();
}

void Prospects::Prepare()
{
    doublings_.resize(kArraySize);
    for (const WorkerShape::Doubling& doubling : shapes_[Slot(Worker::Multiply)].doublings)
        doublings_[static_cast<std::size_t>(doubling.element)].push_back(doubling.step);
}

bool Prospects::MayRead(Worker worker, std::uint32_t step, std::uint32_t value) const
{
    const WorkerShape& shape = shapes_[Slot(worker)];
    if (step >= shape.slotReadAt.size() || shape.slotReadAt[step] < 0)
        return true;
    return Allows(allowed_[Slot(worker)][static_cast<std::size_t>(shape.slotReadAt[step])], value);
}

bool Prospects::Possible(const Standing& standing) const
{
    const int done = standing.steps[0] < static_cast<std::uint32_t>(steps::kPrintArray)
        ? 0
        : PassesDone(standing.steps[0]);
    return FinalElementsAgree(standing, done) && LineagesRemain(standing, done);
}

// An element the sort is done with holds its value until the multiply
// worker's doublings of it, all still to come, double it in turn: its print
// reads can return only these values, the multiply worker's (after all its
// doublings) only the last.
bool Prospects::FinalElementsAgree(const Standing& standing, int passesDone) const
{
    const std::uint32_t multiplied = standing.steps[1];
    for (int element = 0; element < passesDone; ++element) {
        const auto e = static_cast<std::size_t>(element);
        std::vector<std::uint32_t> coming{standing.values[e]};
        std::uint32_t value = standing.values[e];
        const ModelStep& next = standing.multiplyNext;
        std::uint32_t from = multiplied;
        if (next.kind == ModelStep::Write && next.index == element) {
            // Its doubling is read already: it writes twice what it read.
            value = next.value;
            coming.push_back(value);
            ++from;
        }
        for (const std::uint32_t step : doublings_[e]) {
            if (step < from)
                continue;
            value *= 2u;
            coming.push_back(value);
        }
        for (const Worker worker : {Worker::Sort, Worker::Multiply}) {
            const WorkerShape& shape = shapes_[Slot(worker)];
            for (std::size_t slot = 0; slot < shape.printReads.size(); ++slot) {
                const WorkerShape::PrintRead& read = shape.printReads[slot];
                if (read.element != element || read.step < standing.steps[Slot(worker)])
                    continue;
                const auto& allowed = allowed_[Slot(worker)][slot];
                const bool agrees = worker == Worker::Multiply
                    ? Allows(allowed, value)
                    : std::any_of(coming.begin(), coming.end(),
                                  [&](std::uint32_t v) { return Allows(allowed, v); });
                if (!agrees)
                    return false;
            }
        }
    }
    return true;
}

// Every value still to be printed from an element the sort is not done with
// stems from a lineage that those elements, or the workers, hold now, with
// no more doublings than it will have then. And as each doubling still to
// come adds one to one value's doublings, those of the elements the sort
// is not done with must add up to at least what these values still need.
bool Prospects::LineagesRemain(const Standing& standing, int passesDone) const
{
    // By origin, the numbers of doublings that the held values of that
    // lineage have: bit k for k doublings.
    std::array<std::bitset<kDoublings + 1>, kArraySize> held;
    const auto hold = [&](std::uint32_t value) {
        for (const Lineage& lineage : LineagesOf(value))
            held[lineage.origin].set(lineage.doublings);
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
        for (int k = lineage.doublings; k >= 0; --k)
            if (held[lineage.origin].test(static_cast<std::size_t>(k)))
                return lineage.doublings - k;
        return std::nullopt;
    };
    std::array<int, kArraySize> needed{};
    for (const Worker worker : {Worker::Sort, Worker::Multiply}) {
        const WorkerShape& shape = shapes_[Slot(worker)];
        for (std::size_t slot = 0; slot < shape.printReads.size(); ++slot) {
            const WorkerShape::PrintRead& read = shape.printReads[slot];
            if (read.element < passesDone || read.step < standing.steps[Slot(worker)])
                continue;
            int fewest = kDoublings + 1;
            int origin = -1;  // the one lineage that can give it, if one
            for (const std::uint32_t value : allowed_[Slot(worker)][slot])
                for (const Lineage& lineage : LineagesOf(value))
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
    }
    std::size_t coming = 0;
    const std::uint32_t after = next.kind == ModelStep::Write ? standing.steps[1] + 1
                                                               : standing.steps[1];
    for (std::size_t element = static_cast<std::size_t>(passesDone); element < kArraySize;
         ++element) {
        const auto& steps = doublings_[element];
        coming += static_cast<std::size_t>(steps.end() -
                                           std::lower_bound(steps.begin(), steps.end(), after));
    }
    int sum = 0;
    for (const int need : needed)
        sum += need;
    return static_cast<std::size_t>(sum) <= coming;
}

}  // namespace racelab
