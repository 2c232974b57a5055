#include "lessons/array/reading/locked_outputs.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "array_steps.h"
#include "printed_lines.h"
#include "random.h"
#include "shared_array.h"

namespace racelab::array_lesson {

namespace {

using Values = std::array<std::uint32_t, kArraySize>;

Values Sorted(Values values)
{
    std::sort(values.begin(), values.end());
    return values;
}

// The values after the multiply worker's doublings, done on these values
// all at once, as the lock has it: by the workers' own code, with the
// random sequence that every new thread starts.
Values Doubled(const Values& values)
{
    std::array<std::atomic<std::uint32_t>, kArraySize> array;
    for (std::size_t k = 0; k < kArraySize; ++k)
        array[k].store(values[k], std::memory_order_relaxed);
    runtime::RandomSequence random;
    DoubleRandomElements(array, random);
    Values doubled{};
    for (std::size_t k = 0; k < kArraySize; ++k)
        doubled[k] = array[k].load(std::memory_order_relaxed);
    return doubled;
}

const std::string kLineEnd(printed::kLineEnd);

// A printed line as its insertions: the prefix, " " and each value, the end.
std::vector<std::string> Line(std::string_view prefix, const Values& values)
{
    std::vector<std::string> insertions{std::string(prefix)};
    for (const std::uint32_t value : values) {
        insertions.emplace_back(" ");
        insertions.push_back(std::to_string(value));
    }
    insertions.push_back(kLineEnd);
    return insertions;
}

const std::vector<std::string> kAnnouncement{std::string(prefixes::kStarted), kLineEnd};

std::string Join(const std::vector<std::vector<std::string>>& parts)
{
    std::string text;
    for (const auto& part : parts)
        for (const auto& insertion : part)
            text += insertion;
    return text;
}

// The sort block, first: the initial values, then sorted.
std::vector<std::string> SortBlockFirst()
{
    std::vector<std::string> block = Line(prefixes::kUnsorted, kInitialValues);
    const auto sorted = Line(prefixes::kSorted, Sorted(kInitialValues));
    block.insert(block.end(), sorted.begin(), sorted.end());
    return block;
}

// The multiply block after the sort block: the sorted values, doubled.
std::vector<std::string> MultiplyBlockLast()
{
    return Line(prefixes::kMultiplied, Doubled(Sorted(kInitialValues)));
}

}  // namespace

std::string SortFirstOutput()
{
    return Join({SortBlockFirst(), kAnnouncement, MultiplyBlockLast()});
}

std::string MultiplyFirstOutput()
{
    const Values doubled = Doubled(kInitialValues);
    return Join({kAnnouncement, Line(prefixes::kMultiplied, doubled),
                 Line(prefixes::kUnsorted, doubled), Line(prefixes::kSorted, Sorted(doubled))});
}

const std::set<std::string>& LockedOutputs()
{
    static const std::set<std::string> outputs = [] {
        std::set<std::string> all{MultiplyFirstOutput()};
        const std::vector<std::string> sortBlock = SortBlockFirst();
        const auto multiplyBlock = MultiplyBlockLast();
        const std::size_t n = sortBlock.size();
        for (std::size_t started = 0; started <= n; ++started) {
            for (std::size_t lineEnd = started; lineEnd <= n; ++lineEnd) {
                std::vector<std::string> insertions = sortBlock;
                insertions.insert(insertions.begin() + static_cast<std::ptrdiff_t>(lineEnd),
                                  kLineEnd);
                insertions.insert(insertions.begin() + static_cast<std::ptrdiff_t>(started),
                                  kAnnouncement.front());
                all.insert(Join({insertions, multiplyBlock}));
            }
        }
        return all;
    }();
    return outputs;
}

}  // namespace racelab::array_lesson
