/*
 * Writes racelab's reports to standard output, and its refusals, prefixed "racelab: ", to standard
 * error, both through the runtime's console streams.
 */
#include "cli/report.h"

#include <algorithm>
#include <string>
#include <thread>

#include "console.h"

namespace racelab {

void UseSystemLineEnds()
{
    runtime::cout.SetLineEnds(runtime::LineEnds::kSystem);
}

runtime::ConsoleStream& StandardError()
{
    // Both statics are built on the first call and shared by every later one; descriptor 2 is
    // standard error.
    static runtime::DescriptorSink standardError(2);
    static runtime::ConsoleStream err(standardError, runtime::LineEnds::kSystem);
    return err;
}

void Say(std::string_view text)
{
    // Copied because a string_view need not end in a null character, and the stream is given a C
    // string.
    const std::string copy(text);
    runtime::cout << copy.c_str();
}

void SayLine(std::string_view text)
{
    Say(text);
    runtime::cout << runtime::endl;
}

int Refuse(std::string_view sentence)
{
    runtime::ConsoleStream& err = StandardError();
    std::string said("racelab: ");
    said += sentence;
    err << said.c_str() << runtime::endl;
    return 2;
}

unsigned Cores()
{
    // hardware_concurrency gives 0 when it cannot tell, so the result is at least 1.
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace racelab
