/*
 * Learns each worker's fixed steps from one traced run of the lesson's "none" placement, with the
 * sort scheduled first. Observe numbers each worker's events by thread. It counts an insertion as
 * a print when that worker's event just before it was a read whose decimal value equals the
 * inserted text, and a write as a doubling when the read just before it was of the same element
 * and it writes twice that value. WorkerShapes builds the result on its first call and keeps it.
 */
#include "lessons/array/search/shapes.h"

#include <string_view>

#include "execution/execution.h"
#include "lessons/array/array_lesson.h"
#include "lessons/array/placements.h"
#include "lessons/array/threads.h"

namespace racelab::array_lesson {

namespace {

std::array<WorkerShape, 2> Observe()
{
    // The guards take no steps, so galmee's workers show every placement's
    // shape; the sort runs first and the multiply worker after it.
    Execution execution(TheLesson().SetupOf(*FindPlacement("none")));
    RunOptions options;
    options.trace = true;
    Outcome outcome;
    execution.Run(Schedule{kSort, {}}, options, outcome);

    std::array<WorkerShape, 2> shapes;
    std::array<const Event*, 2> lastRead{};
    std::array<const Event*, 2> last{};
    std::array<std::uint32_t, 2> lastWrite{};
    for (const Event& event : outcome.events) {
        WorkerShape& shape = shapes[event.thread];
        const std::uint32_t step = shape.steps++;
        // Non-null only when this worker's previous event was a read, so a print or doubling must
        // directly follow its read.
        const Event* read =
            last[event.thread] == lastRead[event.thread] ? lastRead[event.thread] : nullptr;
        if (event.kind == Event::Insert) {
            WorkerShape::Insertion insertion{
                step, outcome.output.substr(event.textBegin, event.textEnd - event.textBegin), -1};
            if (read != nullptr && insertion.text == std::to_string(read->value)) {
                insertion.slot = static_cast<int>(shape.printReads.size());
                // The printed read is the step just before: an insertion at step 7 prints the read
                // taken at step 6.
                shape.printReads.push_back({step - 1, read->index});
            }
            shape.insertions.push_back(std::move(insertion));
        } else if (event.kind == Event::Write) {
            lastWrite[event.thread] = step;
            if (read != nullptr && read->index == event.index && event.value == read->value * 2u)
                shape.doublings.push_back({step, event.index});
        } else if (event.kind == Event::Read) {
            lastRead[event.thread] = &event;
        }
        last[event.thread] = &event;
    }
    for (std::size_t w = 0; w < shapes.size(); ++w) {
        WorkerShape& shape = shapes[w];
        // Ends at the first insertion not before the last write, or at insertions.size() when
        // every insertion comes before it.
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

}  // namespace racelab::array_lesson
