#include "execution/traced.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace racelab {

const char* WorkerName(Worker worker)
{
    return worker == Worker::Sort ? "sort" : "multiply";
}

Tracer*& Tracer::Current()
{
    thread_local Tracer* current = nullptr;
    return current;
}

void Bind(TracedArray& array, Tracer& tracer)
{
    for (std::size_t i = 0; i < array.size(); ++i)
        array[i].Bind(tracer, static_cast<int>(i));
}

TracedStream& TracedStream::operator<<(const char* text)
{
    tracer_.Insert(text);
    return *this;
}

TracedStream& TracedStream::operator<<(std::uint32_t value)
{
    char digits[10];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    tracer_.Insert({digits, static_cast<std::size_t>(end - digits)});
    return *this;
}

TracedStream&
TracedStream::operator<<(runtime::ConsoleStream& (*manipulator)(runtime::ConsoleStream&))
{
    if (manipulator != &runtime::endl) {
        std::fputs("racelab: a manipulator other than endl\n", stderr);
        std::abort();
    }
    tracer_.Insert("\n");
    return *this;
}

}  // namespace racelab
