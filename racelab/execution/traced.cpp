/*
 * Implements the per-thread tracer lookup and the traced stream's insertions. Each insertion
 * forwards its text and place to the tracer.
 */
#include "execution/traced.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace racelab {

Tracer*& Tracer::Current()
{
    thread_local Tracer* current = nullptr;
    return current;
}

TracedStream& TracedStream::operator<<(InsertedText text)
{
    tracer_.Insert(text.text, text.place);
    return *this;
}

TracedStream& TracedStream::operator<<(InsertedNumber number)
{
    // 24 chars hold any int64_t in decimal, sign included.
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), number.number).ptr;
    tracer_.Insert({digits, static_cast<std::size_t>(end - digits)}, number.place);
    return *this;
}

TracedStream& TracedStream::operator<<(InsertedEnd end)
{
    // endl is the only manipulator supported; any other ends the program.
    if (end.manipulator != &runtime::endl) {
        std::fputs("racelab: a manipulator other than endl\n", stderr);
        std::abort();
    }
    tracer_.Insert("\n", end.place);
    return *this;
}

}  // namespace racelab
