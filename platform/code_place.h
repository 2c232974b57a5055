#pragma once

// Where in a worker's source a step on shared data is written, taken by the
// compiler at the call. The programs pass it along and ignore it, at no
// cost; racelab runs the same worker code on traced twins that record it,
// so that a learner sees which line of the code makes each step.

#include <cstdint>

struct CodePlace {
    const char* file = "";
    std::uint32_t line = 0;

    // The place of the call, when used as a default argument: the line that
    // calls the function with that argument, however deep the default
    // arguments nest.
    static constexpr CodePlace Here(const char* file = __builtin_FILE(),
                                    std::uint32_t line = __builtin_LINE())
    {
        return {file, line};
    }
};

// A helper's call from a worker's body, for as long as the helper runs,
// where the helper takes it as a last, defaulted argument:
//
//   template <class Array> void SortArray(Array& array, CallPlace<Array> = {});
//
// Empty for the programs' types; racelab's twin of the shared data has one
// that records the calling line, so that it can show where in the body a
// step inside a helper stands.
template <class Shared>
struct CallPlace {
    constexpr CallPlace(CodePlace = CodePlace::Here()) {}
};
