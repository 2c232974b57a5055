#pragma once

// The guard each program's workers hold over their work on the array. The
// interleaving explorer explores the workers with a traced twin of the very
// guard named here, so what it shows of a program is what that program
// does.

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

using MutuGuard = SortedArrayLock;
using GalmeeGuard = NoLock;
