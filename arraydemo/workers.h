#pragma once

// The two workers of mutu and galmee. Each holds its program's guard
// (guards.h), as a scoped local named lock, over its whole work on the
// array: in mutu a lock on one critical section, so that the two blocks
// never overlap; in galmee nothing, so that they may. The other places for a
// guard guard nothing in either program.
//
// The bodies are templates over what they touch, so that the interleaving
// explorer runs exactly this code on its traced array, stream and locks.

#include <cstdint>

#include "array_steps.h"
#include "console.h"
#include "random.h"
#include "shared_array.h"
#include "thread.h"

// Prints the array, sorts it and prints it again, all under the guard.
template <class Guards, class Array, class Out>
void SortWork(Array& array, Out& out)
{
    [[maybe_unused]] const typename Guards::Sort lock;
    PrintArray(out, "Unsortiertes Array: ", array);
    [[maybe_unused]] const typename Guards::SortAfterFirstLine lockAfterFirstLine;
    SortArray<Guards>(array);
    PrintArray(out, "Sortiertes Array: ", array);
}

// Announces itself, then, under the guard, doubles random elements and
// prints the array. The announcement comes before the guard is taken.
template <class Guards, class Array, class Out, class Random>
void MultiplyWork(Array& array, Out& out, Random& random)
{
    [[maybe_unused]] const typename Guards::MultiplyWhole lockWithAnnouncement;
    out << "MultiplyThread gestartet: " << runtime::endl;
    [[maybe_unused]] const typename Guards::Multiply lock;
    DoubleRandomElements<Guards>(array, random);
    PrintArray(out, "Array (Multiply): ", array);
}

template <class Guards>
class SorFilox : public Filox {
private:
    std::uint32_t Run() override
    {
        SortWork<Guards>(_iSortedArray, runtime::cout);
        return 0;
    }
};

template <class Guards>
class MultiplyThread : public Filox {
private:
    std::uint32_t Run() override
    {
        MultiplyWork<Guards>(_iSortedArray, runtime::cout, runtime::rand);
        return 0;
    }
};
