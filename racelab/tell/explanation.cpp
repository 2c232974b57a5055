#include "tell/explanation.h"

#include <chrono>

#include "causes/text_form.h"
#include "execution/schedule_file.h"
#include "search/locked_outputs.h"
#include "search/text_search.h"
#include "tell/figures.h"

namespace racelab {

namespace {

// Why the bytes hold nothing to explain, if they do not.
std::string Unusable(std::string_view bytes, std::string_view name)
{
    const std::string named(name);
    if (bytes.size() > kMaxOutputBytes)
        return named +
            " holds more than 1 MiB, and an output of mutu or galmee is about 340 "
            "bytes";
    if (bytes.find_first_not_of(" \t\r\n") == std::string_view::npos)
        return named + " is empty; save the output of mutu or galmee into it";
    if (bytes.find('\0') != std::string_view::npos)
        return named + " holds binary data, not the text of an output";
    return {};
}

Explanation Refused(std::string sentence)
{
    Explanation refused;
    refused.status = 2;
    refused.refusal = std::move(sentence);
    return refused;
}

std::string Searched(const TextSearchResult& found, double seconds)
{
    std::string text = Counted(found.states, "state", "states") + " searched";
    if (found.runs > 0)
        text += " and " + Counted(found.runs, "schedule", "schedules") + " tried";
    return text + ", " + Seconds(seconds) + ", " + Mebibytes(found.memoryBytes);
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
    const std::string workers = placement.name == "none" ? std::string("galmee's workers")
        : guarded                                        ? std::string("mutu's workers")
                  : "the workers with " + std::string(placement.title);
    if (const std::string unusable = Unusable(bytes, name); !unusable.empty())
        return Refused(unusable);

    Explanation told;
    const auto say = [&told](const std::string& line) { told.text += line + "\n"; };
    const Reading reading = ReadOutput(bytes);
    if (reading.candidates.empty()) {
        if (reading.reason.starts_with("no line holds"))
            return Refused(std::string(name) +
                           " holds no output of mutu or galmee: " + reading.reason);
        say("No schedule of " + workers + " prints this text: " + reading.reason + ".");
        told.status = 1;
        return told;
    }
    std::string changes;
    for (const std::string& change : reading.changes)
        changes += (changes.empty() ? "" : ", ") + change;

    if (guarded) {
        // The lock's rules tell at once whether mutu can print the text.
        const std::string& text = reading.candidates.front();
        if (const auto why = WhyTheLockForbids(text); why && reading.candidates.size() == 1)
            say("mutu cannot print this text: " + *why + ".");
    }

    const auto start = std::chrono::steady_clock::now();
    TextSearchResult found;
    std::string text;
    bool ruledOut = true;
    for (const std::string& candidate : reading.candidates) {
        found = FindSchedule(placement.bodies, candidate);
        ruledOut = ruledOut && found.impossible;
        if (found.schedule) {
            text = candidate;
            break;
        }
    }
    const double seconds = SecondsSince(start);

    if (!found.schedule) {
        if (ruledOut)
            say("No schedule of " + workers +
                " prints this text: every schedule that could was ruled out (" +
                Searched(found, seconds) + ").");
        else
            say("Not found within the search's bound (" + Searched(found, seconds) +
                "): no schedule of " + workers +
                " that the search reached prints this text, and it could not reach them all.");
        told.status = 1;
        return told;
    }

    const std::size_t k = found.schedule->preemptions.size();
    std::string said = workers;
    if (said.starts_with("the "))
        said[0] = 'T';
    say(said + " print this text with a schedule of " + Counted(k, "preemption", "preemptions") +
        (found.fewestProven ? (k == 0 ? "" : "; none with fewer prints it")
                            : "; that is the fewest found, and fewer were not ruled out") +
        " (" + Searched(found, seconds) + ").");
    if (!changes.empty())
        say("Read as the program printed it: " + changes + ".");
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
