#pragma once

// The steps that the two workers of mutu and galmee take on their shared
// array, written once for any array whose elements Load and Store take (the
// programs' relaxed atomics, below) and any stream that takes text, numbers
// and runtime::endl. The programs run them on relaxed atomics and
// runtime::cout; the interleaving explorer runs the very same code on traced
// twins that let a scheduler choose who goes next at every access, and that
// record where in this code each access stands (code_place.h), which the
// programs ignore.
//
// Each element access is one load or one store, and no step combines them
// into more: a comparison is two loads, a doubling a load and a later store,
// a swap two loads and then two stores. The order of the accesses is fixed by
// the source (each access is a statement or a left-to-right operand of <<),
// so it is the same in every build.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "code_place.h"
#include "console.h"
#include "guards.h"

// An element of the programs' array: one relaxed load or store.
inline std::uint32_t Load(const std::atomic<std::uint32_t>& element, CodePlace)
{
    return element.load(std::memory_order_relaxed);
}

inline void Store(std::atomic<std::uint32_t>& element, std::uint32_t value, CodePlace)
{
    element.store(value, std::memory_order_relaxed);
}

template <class Array>
std::uint32_t ReadElement(const Array& array, int i, CodePlace place = CodePlace::Here())
{
    return Load(array[static_cast<std::size_t>(i)], place);
}

template <class Array>
void WriteElement(Array& array, int i, std::uint32_t value, CodePlace place = CodePlace::Here())
{
    Store(array[static_cast<std::size_t>(i)], value, place);
}

// Inserts the prefix, then " " and each element, read just before it is
// inserted, and then endl: "Sortiertes Array:  8 23 ... 1202" (the prefix
// ends in a blank).
template <class Out, class Array>
void PrintArray(Out& out, const char* szPrefix, const Array& array, CallPlace<Array> = {})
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
void SortArray(Array& array, CallPlace<Array> = {})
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
void DoubleRandomElements(Array& array, Random& random, CallPlace<Array> = {})
{
    for (int i = 0; i < kDoublings; ++i) {
        const int iIndex = random() % static_cast<int>(array.size());
        [[maybe_unused]] const typename Guards::Doubling doublingLock;
        const std::uint32_t value = ReadElement(array, iIndex);
        WriteElement(array, iIndex, value * 2u);
    }
}
