#pragma once

// The guards that the workers of mutu and galmee hold over their work on the
// array, as one policy per program: a type for each place in the workers'
// code where a guard can stand, constructed there as a scoped local and
// destroyed at the end of its scope. A guard that guards nothing is an empty
// object, so a place without a lock costs nothing.
//
// The interleaving explorer explores the workers with the traced twin of the
// very guards named here, so what it shows of a program is what that
// program does; and it explores other placements of a lock by filling the
// same places differently.

#include "mutual_section.h"

// Guards nothing.
struct NoLock {};

// mutu's one lock, defined in mutu.cpp.
extern MutualSection _SortedArrayCriticalSection;

// Owns _SortedArrayCriticalSection while it lives.
class SortedArrayLock {
public:
    SortedArrayLock() : lock_(_SortedArrayCriticalSection) {}

private:
    MutualSection::Lock lock_;
};

// galmee: no guard anywhere.
struct GalmeeGuards {
    using Sort = NoLock;                // over the sort worker's whole work
    using SortAfterFirstLine = NoLock;  // from its first line's end to its end
    using MultiplyWhole = NoLock;       // over the multiply worker's whole work
    using Multiply = NoLock;            // from its first line's end to its end
    using Pass = NoLock;                // over each pass of the selection sort
    using Swap = NoLock;                // over each swap of the sort
    using Doubling = NoLock;            // over each doubling's read and write
};

// mutu: one lock over each worker's whole work on the array; the multiply
// worker announces itself before it asks for it.
struct MutuGuards : GalmeeGuards {
    using Sort = SortedArrayLock;
    using Multiply = SortedArrayLock;
};
