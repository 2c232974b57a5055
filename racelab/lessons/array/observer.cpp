#include "lessons/array/observer.h"

#include <algorithm>
#include <array>

#include "array_steps.h"
#include "lessons/array/kinds.h"
#include "lessons/array/threads.h"
#include "lessons/array/values.h"
#include "printed_lines.h"

namespace racelab::array_lesson {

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

// Watches the damage that shows in the steps as they come, and follows the
// values, from which the damage to the array is decided when the run ends.
class Observer final : public CopyableObserver<Observer> {
public:
    void Start() override
    {
        begun_.fill(kNever);
        lines_ = {};
        multiplyWrites_ = 0;
        unsortedShowsDoubled_ = false;
        unsortedReadEarly_ = false;
        sortedDescends_ = false;
        sortedSeen_ = false;
        lastSorted_ = 0;
        mixed_ = false;
        invariantHeld_ = true;
        values_.Start();
    }

    void Step(const StepSeen& step) override
    {
        switch (step.kind) {
        case Event::Read:
            Read(step);
            break;
        case Event::Write:
            Write(step);
            break;
        case Event::Insert:
            Insert(step);
            break;
        default:
            break;
        }
    }

    void End(Outcome& outcome) override
    {
        const auto begun = [&](Line line) { return begun_[static_cast<std::size_t>(line)]; };
        if (OutsideLockedOrder(begun(Line::Unsorted), begun(Line::Multiplied), begun(Line::Sorted)))
            outcome.damage.Add(Damage::LineOrder);
        if (mixed_)
            outcome.damage.Add(Damage::MixedLines);
        if (unsortedShowsDoubled_ && unsortedReadEarly_)
            outcome.damage.Add(Damage::UnsortedDoubled);
        if (sortedDescends_)
            outcome.damage.Add(Damage::SortedNotAscending);
        outcome.invariantHeld = invariantHeld_;

        // A value is lost when no element holds anything that stems from
        // it; a doubling is lost when its result is gone, nothing doubled
        // from it remains, and yet its value is still there, undoubled.
        const auto& instances = values_.Instances();
        std::vector<unsigned char>& alive = alive_;
        alive.assign(instances.size(), 0);
        std::array<bool, kArraySize> originPresent{};
        for (const std::int16_t instance : values_.Cells()) {
            alive[static_cast<std::size_t>(instance)] = true;
            originPresent[instances[static_cast<std::size_t>(instance)].origin] = true;
        }
        for (std::size_t i = instances.size(); i-- > 0;) {
            if (alive[i] && instances[i].parent >= 0)
                alive[static_cast<std::size_t>(instances[i].parent)] = true;
        }
        if (std::find(originPresent.begin(), originPresent.end(), false) != originPresent.end())
            outcome.damage.Add(Damage::ValueLost);
        for (std::size_t i = kArraySize; i < instances.size(); ++i) {
            if (!alive[i] && originPresent[instances[i].origin])
                outcome.damage.Add(Damage::DoublingLost);
        }
    }

private:
    void Read(const StepSeen& step)
    {
        const std::int16_t instance = values_.Read(step.thread, step.index);
        const Line line = lines_[step.thread];
        if (line == Line::Unsorted) {
            if (values_.Instances()[static_cast<std::size_t>(instance)].doublings > 0)
                unsortedShowsDoubled_ = true;
            if (multiplyWrites_ < kDoublings)
                unsortedReadEarly_ = true;
        } else if (line == Line::Sorted) {
            if (sortedSeen_ && step.value < lastSorted_)
                sortedDescends_ = true;
            sortedSeen_ = true;
            lastSorted_ = step.value;
        }
    }

    void Write(const StepSeen& step)
    {
        values_.Write(step.thread, step.index);
        if (step.thread == kMultiply)
            ++multiplyWrites_;
        if (!IsPossibleValue(step.value))
            invariantHeld_ = false;
    }

    void Insert(const StepSeen& step)
    {
        Line& line = lines_[step.thread];
        const bool lineEnd = step.text == "\n";
        if (!lineEnd && step.text.size() > 1) {
            for (std::size_t l = 1; l <= kLines; ++l) {
                if (step.text == kPrefixes[l]) {
                    line = static_cast<Line>(l);
                    begun_[l] = step.step;
                    if (line == Line::Sorted)
                        sortedSeen_ = false;
                }
            }
        }
        if (IsArrayLine(line) && IsArrayLine(lines_[Other(step.thread)]))
            mixed_ = true;
        if (lineEnd)
            line = Line::None;
    }

    // The step at which each line began, by Line.
    std::array<std::size_t, kLines + 1> begun_{};
    // The line each worker is printing.
    std::array<Line, 2> lines_{};
    int multiplyWrites_ = 0;
    bool unsortedShowsDoubled_ = false;
    bool unsortedReadEarly_ = false;
    bool sortedDescends_ = false;
    bool sortedSeen_ = false;
    std::uint32_t lastSorted_ = 0;
    bool mixed_ = false;
    bool invariantHeld_ = true;
    ValueTracker values_;
    // End's scratch, kept for its capacity: a byte per instance, since
    // bits make the walk back through the parents slow.
    std::vector<unsigned char> alive_;
};

}  // namespace

std::unique_ptr<RunObserver> MakeObserver()
{
    return std::make_unique<Observer>();
}

}  // namespace racelab::array_lesson
