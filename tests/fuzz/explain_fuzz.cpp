// Feeds any bytes to what racelab explain does with a learner's text:
// reading it as an output (encodings, text mode, console copies), finding
// the runs in a pasted text (escapes, quote markers, fences, indentation,
// prompts, words on an output's lines, several runs, runs of several
// lessons), judging its form and its verdict, what the lock
// says of it, and the search for a schedule that prints it, with small
// limits so that each input takes little time. Nothing may crash or hang;
// every way to read a run is of the workers' form, and a schedule found
// must print the text.

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "lessons/array/array_lesson.h"
#include "lessons/array/placements.h"
#include "lessons/array/reading/output_reading.h"
#include "lessons/array/reading/text_form.h"
#include "lessons/array/reading/verdict.h"
#include "lessons/array/search/text_search.h"
#include "lessons/catalogue.h"
#include "lessons/pasted_reading.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace racelab;
    using namespace racelab::array_lesson;
    const Lesson& lesson = TheLesson();
    const Setup galmee = lesson.SetupOf(*FindPlacement("none"));
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TextSearchLimits limits;
    limits.fewestStates = 20000;
    limits.anyStates = 20000;
    limits.restartStates = 5000;
    limits.waysStates = 20000;
    const PastedReading pasted = ReadPasted(lesson, bytes);
    if (pasted.runs.size() != pasted.lines.size())
        std::abort();
    std::vector<ReadText> readings;
    for (const Reading& run : pasted.runs)
        readings.insert(readings.end(), run.candidates.begin(), run.candidates.end());
    // A small lesson finds runs by the lines that its explored runs print.
    const Lesson& transfers = *FindProgram("kreuz").lesson;
    for (const Reading& run : ReadPasted(transfers, bytes).runs)
        for (const ReadText& candidate : run.candidates)
            (void)transfers.FindSchedule(*transfers.ProgramVariant("kreuz"), candidate.text);
    // Every lesson's runs in one text, each read by the lesson it names.
    const PastedReading every = ReadPasted(Lessons(), bytes);
    if (every.runs.size() != every.lines.size() || every.runs.size() != every.readers.size())
        std::abort();
    for (std::size_t run = 0; run < every.runs.size(); ++run)
        if (every.readers[run] >= Lessons().size() ||
            (run > 0 && every.lines[run].first <= every.lines[run - 1].second))
            std::abort();  // each run of a lesson, after the one before

    const Reading reading = ReadOutput(bytes);
    readings.insert(readings.end(), reading.candidates.begin(), reading.candidates.end());
    // Every reading is checked for its form; the first few are judged and
    // searched, so that a text of many runs takes no longer than a few.
    constexpr std::size_t kSearched = 3;
    std::size_t searched = 0;
    for (const auto& [candidate, changes] : readings) {
        if (Unprintable(candidate))
            std::abort();  // a candidate is always of the workers' form
        if (searched++ >= kSearched)
            continue;
        (void)VerdictText(lesson, JudgeText(candidate, limits));
        (void)WhyTheLockForbids(candidate);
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
