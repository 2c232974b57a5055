/*
 * Holds one description entry for each kind of damage, built on first use and found by the
 * damage's enum value. The labels for the unsorted and sorted lines are the printed line prefixes
 * in double quotes, so the texts name those lines as they appear in the output.
 */
#include "lessons/array/kinds.h"

#include <string_view>

#include "printed_lines.h"

namespace racelab::array_lesson {

namespace {

// Wraps the text in double quotes, so abc becomes "abc".
std::string InQuotes(std::string_view text)
{
    std::string quoted(1, '"');
    quoted += text;
    quoted += '"';
    return quoted;
}

std::array<DamageKind, kDamageKinds> Table()
{
    const std::string unsorted = InQuotes(prefixes::kUnsorted);
    const std::string sorted = InQuotes(prefixes::kSorted);
    // Entries must follow the order of Damage, because KindOf indexes this array by the enum's
    // numeric value.
    return {{
        {"lines in an order that no locked run prints", "order",
         "lines in an order that no locked run prints", "line-order", "#7b3fb5",
         "a line the lock would keep out", "begin the lines in an order that no locked run prints"},
        {"text of both workers' array lines inside one line", "mixed",
         "both workers' array lines in one line", "mixed-lines", "#c2187b",
         "a line begun inside another", "mix both workers' array lines in one line"},
        {unsorted + " shows doublings under way", "unsorted",
         unsorted + " shows doublings under way", "unsorted-doubled", "#a67c00",
         "doubled before the sort printed it", "make " + unsorted + " show doublings under way"},
        {sorted + " not ascending", "sorted", sorted + " not ascending", "sorted-not-ascending",
         "#e0650b", "not ascending", "make the " + sorted + " line unsorted"},
        {"a value overwritten and lost, another twice", "value", "a value lost", "lost-value",
         "#d32f2f", "one value twice, another lost",
         "lose a value: one overwritten and gone, another there twice"},
        {"a doubling lost", "doubling", "a doubling lost", "lost-doubling", "#795548",
         "doubled too few times", "lose a doubling: overwrite one with the value before it"},
    }};
}

}  // namespace

const std::array<DamageKind, kDamageKinds>& Kinds()
{
    // A function-local static, initialized once on the first call, even when several threads make
    // that call; later calls return the same array.
    static const std::array<DamageKind, kDamageKinds> kinds = Table();
    return kinds;
}

const DamageKind& KindOf(Damage damage)
{
    // The damage must be a Damage value below kDamageKinds, because the index is not checked.
    return Kinds()[static_cast<std::size_t>(damage)];
}

const std::string& DamageText(Damage damage)
{
    return KindOf(damage).name;
}

}  // namespace racelab::array_lesson
