/*
 * Records, once per process, the shape of each worker's run, taken from one traced run of the
 * unguarded bodies. For each worker it counts the steps and marks which insertions print the value
 * just read (its slots) and which writes double the value just read. It also finds the first
 * insertion after the worker's last write. WorkerShapes computes this on its first call and
 * returns the same array afterwards.
 */
#include "search/shapes.h"

#include <string_view>

#include "execution/bodies.h"
#include "execution/execution.h"

namespace racelab {

namespace {

std::array<WorkerShape, 2> Observe()
{
    // The guards take no steps, so galmee's workers show every placement's
    // shape; the sort runs first and the multiply worker after it.
    Execution execution(UnguardedBodies());
    RunOptions options;
    options.trace = true;
    Outcome outcome;
    execution.Run(Schedule{Worker::Sort, {}}, options, outcome);

    std::array<WorkerShape, 2> shapes;
    std::array<const Event*, 2> lastRead{};
    std::array<const Event*, 2> last{};
    std::array<std::uint32_t, 2> lastWrite{};
    for (const Event& event : outcome.events) {
        WorkerShape& shape = shapes[Slot(event.worker)];
        const std::uint32_t step = shape.steps++;
        // A read counts as just read only when it was this worker's previous event. Before any
        // event both pointers are null, so read is null.
        const Event* read = last[Slot(event.worker)] == lastRead[Slot(event.worker)]
            ? lastRead[Slot(event.worker)]
            : nullptr;
        if (event.kind == Event::Insert) {
            WorkerShape::Insertion insertion{
                step, outcome.output.substr(event.textBegin, event.textEnd - event.textBegin), -1};
            // Example: a read of 3 at step 4, then inserting "3" at step 5, makes slot 0.
            // printReads[0] then holds step 4 and the read's index.
            if (read != nullptr && insertion.text == std::to_string(read->value)) {
                insertion.slot = static_cast<int>(shape.printReads.size());
                shape.printReads.push_back({step - 1, read->index});
            }
            shape.insertions.push_back(std::move(insertion));
        } else if (event.kind == Event::Write) {
            lastWrite[Slot(event.worker)] = step;
            if (read != nullptr && read->index == event.index && event.value == read->value * 2u)
                shape.doublings.push_back({step, event.index});
        } else if (event.kind == Event::Read) {
            lastRead[Slot(event.worker)] = &event;
        }
        last[Slot(event.worker)] = &event;
    }
    for (std::size_t w = 0; w < shapes.size(); ++w) {
        WorkerShape& shape = shapes[w];
        // Skips the insertions made before the worker's last write. With no write, lastWrite stays
        // 0 and so does this index.
        while (shape.firstInsertionAfterWrites < shape.insertions.size() &&
               shape.insertions[shape.firstInsertionAfterWrites].step < lastWrite[w])
            ++shape.firstInsertionAfterWrites;
        shape.slotReadAt.assign(shape.steps, -1);
        for (std::size_t slot = 0; slot < shape.printReads.size(); ++slot)
            shape.slotReadAt[shape.printReads[slot].step] = static_cast<int>(slot);
    }
    return shapes;
}

}  // namespace

const std::array<WorkerShape, 2>& WorkerShapes()
{
    static const std::array<WorkerShape, 2> shapes = Observe();
    return shapes;
}

}  // namespace racelab
