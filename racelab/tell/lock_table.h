#pragma once

// How much lock is enough: every variant of a lesson explored on its own,
// the whole space where the variant's locks make it small enough and
// every schedule with at most two preemptions otherwise.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "lessons/lesson.h"
#include "search/fewest.h"

namespace racelab {

struct VariantFacts {
    const Variant* variant = nullptr;
    FewestPreemptions fewest;
    std::uint64_t schedules = 0;
    std::uint64_t outputs = 0;  // distinct
    std::uint64_t allowed = 0;  // of them, outputs that the reference program prints
    TextHash outputsDigest;
    // For each kind of damage, the simplest schedule that shows it.
    std::array<std::optional<Schedule>, kMaxKinds> simplest;
    bool invariantHeld = true;
};

// The outputs that the lesson's reference program prints: as the lesson
// works them out, or else as exploring every one of its schedules finds
// them.
std::set<std::string> ReferencePrints(const Lesson& lesson);

// One row for each variant, in the order of the table.
std::vector<VariantFacts> ExploreEachVariant(const Lesson& lesson, unsigned threads);

}  // namespace racelab
