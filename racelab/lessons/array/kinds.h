#pragma once

// The kinds of damage a run of the two workers of mutu and galmee can do,
// in one table (kinds.cpp) with everything that racelab says or draws of
// each.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "causes/damage_kind.h"

namespace racelab::array_lesson {

// What a run did wrong, decided from what happened in it, not from its text.
enum class Damage : std::uint8_t {
    LineOrder,           // lines begun in an order that no locked run prints
    MixedLines,          // text of both workers' array lines inside one line
    UnsortedDoubled,     // the unsorted line shows doublings under way
    SortedNotAscending,  // the sorted line printed out of order
    ValueLost,           // a value overwritten and lost, another twice
    DoublingLost,        // a doubling overwritten with the value before it
};
inline constexpr int kDamageKinds = 6;

// Every kind, in the order of Damage.
inline constexpr std::array<Damage, kDamageKinds> kAllDamage{
    Damage::LineOrder,          Damage::MixedLines, Damage::UnsortedDoubled,
    Damage::SortedNotAscending, Damage::ValueLost,  Damage::DoublingLost};

// Every kind, the damage to the array first: the order in which play sets
// its challenges and locks tells the simplest schedule of a placement,
// since a lost value teaches more than mixed text.
inline constexpr std::array<int, kDamageKinds> kDamageByLesson{
    static_cast<int>(Damage::ValueLost),          static_cast<int>(Damage::DoublingLost),
    static_cast<int>(Damage::SortedNotAscending), static_cast<int>(Damage::UnsortedDoubled),
    static_cast<int>(Damage::MixedLines),         static_cast<int>(Damage::LineOrder)};

// The table, in the order of Damage.
const std::array<DamageKind, kDamageKinds>& Kinds();

const DamageKind& KindOf(Damage damage);

// KindOf(damage).name.
const std::string& DamageText(Damage damage);

// Damage::LineOrder, decided from where the three array lines began (steps
// of a run, or places in a text; npos for a line never begun): the
// multiply worker's array line begun after the sort's first line and
// before its second. The lock keeps the multiply block (the doublings and
// that line) wholly before or wholly after the sort's; the announcement,
// printed before the lock is taken, may stand anywhere.
constexpr bool OutsideLockedOrder(std::size_t unsorted, std::size_t multiplied, std::size_t sorted)
{
    return unsorted < multiplied && multiplied < sorted && sorted != static_cast<std::size_t>(-1);
}

}  // namespace racelab::array_lesson
