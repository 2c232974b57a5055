#include "tell/explanation.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "causes/output_reading.h"
#include "causes/telling.h"
#include "causes/verdict.h"
#include "execution/schedule_file.h"
#include "printed_lines.h"
#include "search/locked_outputs.h"
#include "search/text_search.h"
#include "tell/figures.h"

namespace racelab {

namespace {

std::string TooLarge(std::string_view name)
{
    return std::string(name) +
        " holds more than 1 MiB, and an output of mutu or galmee is about 340 bytes";
}

std::string Empty(std::string_view name)
{
    return std::string(name) + " is empty; save the output of mutu or galmee into it";
}

std::string Binary(std::string_view name)
{
    return std::string(name) + " holds binary data, not the text of an output";
}

// Why a saved schedule's bytes hold nothing to read, if they do not.
std::string Unusable(std::string_view bytes, std::string_view name)
{
    if (bytes.size() > kMaxOutputBytes)
        return TooLarge(name);
    if (bytes.find_first_not_of(" \t\r\n") == std::string_view::npos)
        return Empty(name);
    if (bytes.find('\0') != std::string_view::npos)
        return Binary(name);
    return {};
}

// Why the learner's text holds nothing to explain, if it does not.
std::string NotAnOutput(std::string_view name, Reading::Kind kind)
{
    switch (kind) {
    case Reading::Kind::Empty:
        return Empty(name);
    case Reading::Kind::Binary:
        return Binary(name);
    case Reading::Kind::NoOutput:
        return std::string(name) +
            " holds no output of mutu or galmee: no line holds any of the texts that they "
            "print, such as " +
            Quoted(prefixes::kUnsorted);
    case Reading::Kind::Text:
        break;
    }
    return {};
}

Explanation Refused(std::string sentence)
{
    Explanation refused;
    refused.status = 2;
    refused.refusal = std::move(sentence);
    return refused;
}

std::string Listed(const std::vector<std::string>& phrases)
{
    std::string text;
    for (const std::string& phrase : phrases)
        text += (text.empty() ? "" : ", ") + phrase;
    return text;
}

// The search over every reading: the first schedule found, and what all
// the searches together took.
struct Searches {
    TextSearchResult found;
    const ReadText* read = nullptr;  // the reading that the schedule prints
    bool ruledOut = true;            // every reading ruled out
};

Searches SearchEachReading(const Bodies& bodies, const Reading& reading)
{
    Searches searches;
    for (const ReadText& candidate : reading.candidates) {
        TextSearchResult found = FindSchedule(bodies, candidate.text);
        searches.ruledOut = searches.ruledOut && found.impossible;
        found.states += searches.found.states;
        found.memoryBytes = std::max(found.memoryBytes, searches.found.memoryBytes);
        searches.found = std::move(found);
        if (searches.found.schedule) {
            searches.read = &candidate;
            break;
        }
    }
    return searches;
}

// What is known of the fewest preemptions, after the schedule found.
std::string Fewest(const TextSearchResult& found)
{
    const std::size_t k = found.schedule->preemptions.size();
    if (found.fewestProven)
        return k == 0 ? "" : "; none with fewer prints it";
    if (found.fewestAtLeast > 0)
        return "; that is the fewest found, and none with fewer than " +
            Counted(static_cast<std::uint64_t>(found.fewestAtLeast), "preemption", "preemptions") +
            " prints it";
    return "; that is the fewest found, and fewer were not ruled out";
}

std::string Searched(const TextSearchResult& found, double seconds)
{
    return Counted(found.states, "state", "states") + " searched, " + Seconds(seconds) + ", " +
        Mebibytes(found.memoryBytes);
}

// Why no text that the workers print can be read from the copy: lines
// each ending in "\n".
std::string NoWayToRead(const Reading& reading, const std::string& workers)
{
    std::string said = reading.complete
        ? "No schedule of " + workers +
            " prints this text, read in every way that a copy allows: " + reading.reason + ".\n"
        : "Not read in every way that a copy allows (too many); none of the ways tried is a "
          "text that the workers print: " +
            reading.reason + ".\n";
    if (!reading.reasonChanges.empty())
        said += "Read with these changes: " + Listed(reading.reasonChanges) + ".\n";
    return said;
}

// Why the search found no schedule that prints any way to read the text.
std::string NoScheduleFound(const Reading& reading, const Searches& searches,
                            const std::string& workers, double seconds)
{
    const TextSearchResult& found = searches.found;
    const std::string readings = reading.candidates.size() == 1 ? std::string()
                                                                : " in any of the " +
            std::to_string(reading.candidates.size()) + " ways in which a copy can be read";
    if (searches.ruledOut && reading.complete)
        return "No schedule of " + workers + " prints this text" + readings +
            ": every schedule that could was ruled out (" + Searched(found, seconds) + ").";
    if (searches.ruledOut)
        return "Not read in every way that a copy allows (too many); no schedule of " + workers +
            " prints any of the " + std::to_string(reading.candidates.size()) + " ways tried (" +
            Searched(found, seconds) + ").";
    return "Not found within the search's bound (" + Searched(found, seconds) +
        "): no schedule of " + workers + " that the search reached prints this text" + readings +
        ", and it could not reach them all.";
}

}  // namespace

Explanation ExplainSavedSchedule(std::string_view bytes, std::string_view name)
{
    if (const std::string unusable = Unusable(bytes, name); !unusable.empty())
        return Refused(unusable);
    std::string problem;
    const SavedSchedule saved = ParseSchedule(bytes, problem);
    if (!problem.empty())
        return Refused(std::string(name) + " holds no schedule: " + problem);
    const Placement& placement = *FindPlacement(saved.lock);
    Explanation told;
    told.text = "The schedule in " + std::string(name) + ", of the workers with " +
        std::string(placement.title) + ": " + Describe(saved.schedule) + ".\n\n";
    told.told = Story(placement.bodies, saved.schedule);
    told.text += told.told.text;
    told.schedule = saved.schedule;
    told.pictureTitle = saved.program + ": the schedule in " + std::string(name);
    return told;
}

Explanation ExplainOutput(std::string_view program, const Placement& placement,
                          std::string_view bytes, std::string_view name)
{
    // The workers are the program's, or those of another placement of the
    // lock; the text is judged by mutu's lock when they are mutu's.
    const bool guarded = placement.name == "whole";
    const std::string workers = WorkersOf(placement);
    if (bytes.size() > kMaxOutputBytes)
        return Refused(TooLarge(name));
    const Reading reading = ReadOutput(bytes);
    if (reading.kind != Reading::Kind::Text)
        return Refused(NotAnOutput(name, reading.kind));

    Explanation told;
    const auto say = [&told](const std::string& line) { told.text += line + "\n"; };
    if (reading.candidates.empty()) {
        told.text = NoWayToRead(reading, workers);
        told.status = 1;
        return told;
    }

    if (guarded) {
        // The lock's rules tell at once whether mutu can print the text, in
        // every way that it may be read.
        const auto forbidden = [](const ReadText& read) { return WhyTheLockForbids(read.text); };
        if (std::all_of(reading.candidates.begin(), reading.candidates.end(), forbidden))
            say("mutu cannot print this text: " + *forbidden(reading.candidates.front()) + ".");
    }

    const auto start = std::chrono::steady_clock::now();
    const Searches searches = SearchEachReading(placement.bodies, reading);
    const TextSearchResult& found = searches.found;
    const double seconds = SecondsSince(start);
    if (!found.schedule) {
        say(NoScheduleFound(reading, searches, workers, seconds));
        told.status = 1;
        return told;
    }
    const std::string& text = searches.read->text;

    const std::size_t k = found.schedule->preemptions.size();
    say(WorkersOf(placement, true) + " print this text with a schedule of " +
        Counted(k, "preemption", "preemptions") + Fewest(found) + " (" + Searched(found, seconds) +
        ").");
    if (!searches.read->changes.empty())
        say("Read as the program printed it: " + Listed(searches.read->changes) + ".");
    if (!guarded) {
        const auto why = WhyTheLockForbids(text);
        say(why ? "mutu can never print it: " + *why + "."
                : "mutu can print it too: it is one of the outputs that the lock allows.");
    }
    say("");

    told.told = Story(placement.bodies, *found.schedule);
    if (told.told.traced.output != text) {
        say("racelab: the replayed schedule printed something else; nothing is claimed.");
        told.status = 1;
        return told;
    }
    told.text += told.told.text;
    told.schedule = found.schedule;
    told.pictureTitle = std::string(program) +
        (found.fewestProven ? ": the schedule with the fewest preemptions that prints this output"
                            : ": a schedule that prints this output");
    return told;
}

}  // namespace racelab
