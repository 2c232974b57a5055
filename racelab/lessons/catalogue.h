#pragma once

// The lessons racelab teaches, in the order a course takes them, and the
// programs of the suite that each one's variants are.

#include <span>
#include <string>
#include <string_view>

#include "lessons/lesson.h"

namespace racelab {

std::span<const Lesson* const> Lessons();

// A lesson's program as the command line names it, with its variant.
struct ProgramOf {
    const Lesson* lesson = nullptr;
    const Variant* variant = nullptr;
};

// The lesson and variant of a program of the suite ("galmee"), or none.
ProgramOf FindProgram(std::string_view program);

// The programs, as a list in a sentence: "galmee, mutu, ... or warto",
// with `between` between two names and `last` before the last.
std::string ProgramNames(std::string_view between = ", ", std::string_view last = " or ");

// The sentence that refuses a name that is no program of the suite.
std::string NotAProgram(std::string_view name);

// The variant that a command asks for: the one `variant` names in the
// program's lesson, or the program's own when it is empty; none when it
// names none.
const Variant* VariantFor(const ProgramOf& program, std::string_view variant);

}  // namespace racelab
