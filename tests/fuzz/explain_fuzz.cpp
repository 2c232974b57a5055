// Feeds any bytes to what racelab explain does with a learner's text:
// reading it as an output (encodings, text mode, console copies), judging its form
// and its verdict, what the lock says of it, and the search for a schedule
// that prints it, with small limits so that each input takes little time.
// Nothing may crash or hang; a schedule found must print the text.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "lessons/array/array_lesson.h"
#include "lessons/array/placements.h"
#include "lessons/array/reading/output_reading.h"
#include "lessons/array/reading/text_form.h"
#include "lessons/array/reading/verdict.h"
#include "lessons/array/search/text_search.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace racelab;
    using namespace racelab::array_lesson;
    const Lesson& lesson = TheLesson();
    const Setup galmee = lesson.SetupOf(*FindPlacement("none"));
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const Reading reading = ReadOutput(bytes);
    TextSearchLimits limits;
    limits.fewestStates = 20000;
    limits.anyStates = 20000;
    limits.restartStates = 5000;
    limits.waysStates = 20000;
    std::size_t searched = 0;
    for (const auto& [candidate, changes] : reading.candidates) {
        if (Unprintable(candidate))
            std::abort();  // a candidate is always of the workers' form
        (void)VerdictText(lesson, JudgeText(candidate, limits));
        (void)WhyTheLockForbids(candidate);
        if (searched++ == 2)
            continue;
        const TextSearchResult found = FindSchedule(galmee, candidate, limits);
        if (found.schedule) {
            Execution execution(galmee);
            Outcome outcome;
            execution.Run(*found.schedule, {}, outcome);
            if (outcome.output != candidate)
                std::abort();
        }
    }
    (void)JudgeText(reading.asRead, limits);
    return 0;
}
