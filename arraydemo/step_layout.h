#pragma once

// How many steps each part of the two workers takes, and in which order,
// whatever the values they read. A step is one element read, one element
// write or one insertion into the stream, as array_steps.h takes them, so
// the counts follow from its loops; the tests check them against the
// workers' own steps.

#include "array_steps.h"
#include "shared_array.h"

namespace steps {

inline constexpr int kElements = static_cast<int>(kArraySize);

// PrintArray: the prefix, then " ", the element's read and its value for
// each element, then the line end.
inline constexpr int kPrintArray = 2 + 3 * kElements;

// The read of element i, counted from the prefix's insertion.
constexpr int PrintRead(int i)
{
    return 2 + 3 * i;
}

// SortArray's pass for [iIndex]: two reads for each comparison, then the
// swap's two reads and two writes. A pass writes only [iIndex] and the
// smallest element after it, so once the pass for [iIndex] is done the sort
// never writes [iIndex] again.
constexpr int SortPass(int iIndex)
{
    return 2 * (kElements - iIndex) + 4;
}

// The sort's steps before its pass for [iIndex]: the unsorted line and the
// passes before; SortPassBegin(kElements) is where the sorted line begins.
constexpr int SortPassBegin(int iIndex)
{
    int steps = kPrintArray;
    for (int pass = 0; pass < iIndex; ++pass)
        steps += SortPass(pass);
    return steps;
}

inline constexpr int kSortedLine = SortPassBegin(kElements);
inline constexpr int kSort = kSortedLine + kPrintArray;

// The multiply worker: its announcement and line end, a read and a write
// for each doubling, then its line.
inline constexpr int kAnnouncement = 2;
inline constexpr int kMultipliedLine = kAnnouncement + 2 * kDoublings;
inline constexpr int kMultiply = kMultipliedLine + kPrintArray;

}  // namespace steps
