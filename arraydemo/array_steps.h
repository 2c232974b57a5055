#pragma once

// The steps that the two workers of mutu and galmee take on their shared
// array, written once for any array whose elements have the interface of
// std::atomic<std::uint32_t> (load and store) and any stream that takes text,
// numbers and runtime::endl. The programs run them on relaxed atomics and
// runtime::cout; the interleaving explorer runs the very same code on traced
// twins that let a scheduler choose who goes next at every access.
//
// Each element access is one load or one store, and no step combines them
// into more: a comparison is two loads, a doubling a load and a later store,
// a swap two loads and then two stores. The order of the accesses is fixed by
// the source (each access is a statement or a left-to-right operand of <<),
// so it is the same in every build.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "console.h"
#include "guards.h"

template <class Array>
std::uint32_t ReadElement(const Array& array, int i)
{
    return array[static_cast<std::size_t>(i)].load(std::memory_order_relaxed);
}

template <class Array>
void WriteElement(Array& array, int i, std::uint32_t value)
{
    array[static_cast<std::size_t>(i)].store(value, std::memory_order_relaxed);
}

// Inserts the prefix, then " " and each element, read just before it is
// inserted, and then endl: "Sortiertes Array:  8 23 ... 1202" (the prefix
// ends in a blank).
template <class Out, class Array>
void PrintArray(Out& out, const char* szPrefix, const Array& array)
{
    out << szPrefix;
    for (int i = 0; i < static_cast<int>(array.size()); ++i)
        out << " " << ReadElement(array, i);
    out << runtime::endl;
}

// Selection sort, ascending: for each position, the first smallest element
// from there on is swapped into it, also when it is already there. Every
// comparison reads both elements afresh, element iNext first. Each pass and
// each swap stands under a guard of its own, Guards::Pass and Guards::Swap
// (guards.h), which the programs leave empty.
template <class Guards = GalmeeGuards, class Array>
void SortArray(Array& array)
{
    const int size = static_cast<int>(array.size());
    for (int iIndex = 0; iIndex < size; ++iIndex) {
        [[maybe_unused]] const typename Guards::Pass passLock;
        int iMin = iIndex;
        for (int iNext = iIndex; iNext < size; ++iNext) {
            const std::uint32_t next = ReadElement(array, iNext);
            const std::uint32_t min = ReadElement(array, iMin);
            if (next < min)
                iMin = iNext;
        }
        [[maybe_unused]] const typename Guards::Swap swapLock;
        const std::uint32_t atIndex = ReadElement(array, iIndex);
        const std::uint32_t atMin = ReadElement(array, iMin);
        WriteElement(array, iIndex, atMin);
        WriteElement(array, iMin, atIndex);
    }
}

inline constexpr int kDoublings = 100;

// kDoublings times, doubles the element at index random() % size, modulo
// 2^32: a load, then a store of twice the loaded value, under a guard of
// their own, Guards::Doubling (guards.h), which the programs leave empty.
template <class Guards = GalmeeGuards, class Array, class Random>
void DoubleRandomElements(Array& array, Random& random)
{
    for (int i = 0; i < kDoublings; ++i) {
        const int iIndex = random() % static_cast<int>(array.size());
        [[maybe_unused]] const typename Guards::Doubling doublingLock;
        const std::uint32_t value = ReadElement(array, iIndex);
        WriteElement(array, iIndex, value * 2u);
    }
}
