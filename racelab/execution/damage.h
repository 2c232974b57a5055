#pragma once

// The kinds of damage a run of the two workers can do, and everything that
// racelab says or draws of each kind, in one table: its name, its column in
// the table of lock placements, its picture's name and colour, what a mark
// of it in a picture shows, and play's challenge to make it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace racelab {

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
inline constexpr std::array<Damage, kDamageKinds> kDamageByLesson{
    Damage::ValueLost,       Damage::DoublingLost, Damage::SortedNotAscending,
    Damage::UnsortedDoubled, Damage::MixedLines,   Damage::LineOrder};

struct DamageKind {
    std::string name;       // "a value overwritten and lost, another twice"
    const char* column;     // "value": its column in the table of placements
    std::string brief;      // "a value lost": what the column means
    const char* picture;    // "lost-value": the picture of it, and its marks
    const char* colour;     // its colour in a picture, apart from the workers'
    const char* shown;      // "one value twice, another lost": what a mark shows
    std::string challenge;  // "lose a value: ...": play's task
};

const DamageKind& KindOf(Damage damage);

// KindOf(damage).name.
const std::string& DamageText(Damage damage);

// KindOf(damage).picture.
const char* PictureName(Damage damage);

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

// A set of Damage.
class DamageSet {
public:
    void Add(Damage damage) { bits_ |= Bit(damage); }
    bool Has(Damage damage) const { return (bits_ & Bit(damage)) != 0; }
    bool Empty() const { return bits_ == 0; }
    bool operator==(const DamageSet&) const = default;

private:
    static unsigned Bit(Damage damage) { return 1u << static_cast<unsigned>(damage); }
    unsigned bits_ = 0;
};

}  // namespace racelab
