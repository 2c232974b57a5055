#include "tell/explanation.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "causes/words.h"
#include "lessons/catalogue.h"
#include "lessons/pasted_reading.h"
#include "lessons/schedule_file.h"
#include "tell/figures.h"

namespace racelab {

namespace {

std::string TooLarge(std::string_view name, const Lesson& lesson)
{
    return std::string(name) + " holds more than 1 MiB, and an output of " + lesson.ProgramList() +
        " is " + std::string(lesson.Words().outputSize);
}

std::string Empty(std::string_view name, const Lesson& lesson)
{
    return std::string(name) + " is empty; save the output of " + lesson.ProgramList() + " into it";
}

std::string Binary(std::string_view name)
{
    return std::string(name) + " holds binary data, not the text of an output";
}

// Why a saved schedule's bytes hold nothing to read, if they do not; as
// the first lesson's outputs are named where no lesson is known yet.
std::string Unusable(std::string_view bytes, std::string_view name, const Lesson& lesson)
{
    if (bytes.size() > kMaxOutputBytes)
        return TooLarge(name, lesson);
    if (bytes.find_first_not_of(" \t\r\n") == std::string_view::npos)
        return Empty(name, lesson);
    if (bytes.find('\0') != std::string_view::npos)
        return Binary(name);
    return {};
}

// Why the learner's text holds nothing to explain, if it does not.
std::string NotAnOutput(std::string_view name, const Lesson& lesson, Reading::Kind kind)
{
    switch (kind) {
    case Reading::Kind::Empty:
        return Empty(name, lesson);
    case Reading::Kind::Binary:
        return Binary(name);
    case Reading::Kind::NoOutput:
        return std::string(name) + " holds no output of " + lesson.ProgramList() +
            ": no line holds any of the texts that they print, such as " +
            Quoted(lesson.Words().printsSuchAs);
    case Reading::Kind::Text:
        break;
    }
    return {};
}

Explanation Refused(std::string sentence)
{
    Explanation refused;
    refused.status = Explanation::Status::Refused;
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

Searches SearchEachReading(const Lesson& lesson, const Variant& variant, const Reading& reading)
{
    Searches searches;
    for (const ReadText& candidate : reading.candidates) {
        TextSearchResult found = lesson.FindSchedule(variant, candidate.text);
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
    const std::size_t k = found.schedule->Preemptions();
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
            " prints this text, read in every way that a copy allows: " + reading.Why() + ".\n"
        : "Not read in every way that a copy allows (" + reading.incomplete +
            "); none of the ways tried is a text that the workers print: " + reading.Why() + ".\n";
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
        return "Not read in every way that a copy allows (" + reading.incomplete +
            "); no schedule of " + workers + " prints any of the " +
            std::to_string(reading.candidates.size()) + " ways tried (" + Searched(found, seconds) +
            ").";
    return "Not found within the search's bound (" + Searched(found, seconds) +
        "): no schedule of " + workers + " that the search reached prints this text" + readings +
        ", and it could not reach them all.";
}

}  // namespace

ProgramOf ProgramPrinting(const Lesson& lesson, const std::vector<const Reading*>& runs)
{
    const auto first = [&lesson]() -> ProgramOf {
        for (const Variant& variant : lesson.Variants())
            if (!variant.program.empty())
                return {&lesson, &variant};
        return {};
    };
    if (!lesson.ExploresEverySchedule() || runs.empty())
        return first();
    // The program that prints every run, else the first run.
    const auto prints = [&lesson](const Variant& variant, const Reading* run) {
        return !run->candidates.empty() &&
            lesson.FindSchedule(variant, run->candidates.front().text).schedule.has_value();
    };
    const Variant* printsFirst = nullptr;
    for (const Variant& variant : lesson.Variants()) {
        if (variant.program.empty() || !prints(variant, runs.front()))
            continue;
        if (std::all_of(runs.begin(), runs.end(),
                        [&](const Reading* run) { return prints(variant, run); }))
            return {&lesson, &variant};
        if (printsFirst == nullptr)
            printsFirst = &variant;
    }
    return printsFirst != nullptr ? ProgramOf{&lesson, printsFirst} : first();
}

namespace {

// The runs of the reading that its reader of that place read.
std::vector<const Reading*> RunsOf(const PastedReading& reading, std::size_t reader)
{
    std::vector<const Reading*> runs;
    for (std::size_t at = 0; at < reading.runs.size(); ++at)
        if (reading.readers[at] == reader)
            runs.push_back(&reading.runs[at]);
    return runs;
}

}  // namespace

ProgramOf WhosePrinted(std::string_view bytes)
{
    const PastedReading reading = ReadPasted(Lessons(), bytes);
    if (reading.kind != Reading::Kind::Text)
        return ProgramPrinting(*Lessons().front(), {});
    const std::size_t reader = reading.readers.front();
    return ProgramPrinting(*Lessons()[reader], RunsOf(reading, reader));
}

Explanation ExplainSavedSchedule(std::string_view bytes, std::string_view name)
{
    if (const std::string unusable = Unusable(bytes, name, *Lessons().front()); !unusable.empty())
        return Refused(unusable);
    std::string problem;
    const SavedSchedule saved = ParseSchedule(bytes, problem);
    if (!problem.empty())
        return Refused(std::string(name) + " holds no schedule: " + problem);
    const ProgramOf program = FindProgram(saved.program);
    const Lesson& lesson = *program.lesson;
    const Variant& variant = *VariantFor(program, saved.variant);
    Explanation told;
    told.text = "The schedule in " + std::string(name) + ", of the workers with " +
        std::string(variant.title) + ": " + Describe(saved.schedule, lesson.ThreadNames()) +
        ".\n\n";
    told.told = Story(lesson, variant, saved.schedule);
    told.text += told.told.text;
    told.lesson = &lesson;
    told.schedule = saved.schedule;
    told.pictureTitle = saved.program + ": the schedule in " + std::string(name);
    return told;
}

namespace {

// One run's reading judged and told, and what the summary of several runs
// says of it.
struct RunTold {
    Explanation explanation;
    bool racy = false;      // told, and the reference program cannot print it
    bool ruledOut = false;  // no schedule prints it
    // Whose threads told it.
    const Lesson* lesson = nullptr;
    const Variant* variant = nullptr;
};

RunTold ExplainReading(const Lesson& lesson, std::string_view program, const Variant& variant,
                       const Reading& reading)
{
    // The threads are the program's, or those of another variant; the text
    // is judged by the reference program's rules when they are its threads.
    const bool guarded = &variant == &lesson.Reference();
    const std::string reference(lesson.Reference().program);
    const std::string workers = lesson.WorkersOf(variant);

    RunTold run;
    Explanation& told = run.explanation;
    const auto say = [&told](const std::string& line) { told.text += line + "\n"; };
    if (reading.candidates.empty()) {
        told.text = NoWayToRead(reading, workers);
        told.status = Explanation::Status::NotFound;
        run.ruledOut = reading.complete;
        return run;
    }

    if (guarded) {
        // The reference's rules tell at once whether it can print the
        // text, in every way that it may be read.
        const auto forbidden = [&](const ReadText& read) {
            return lesson.WhyReferenceForbids(read.text);
        };
        if (std::all_of(reading.candidates.begin(), reading.candidates.end(), forbidden))
            say(reference + " cannot print this text: " + *forbidden(reading.candidates.front()) +
                ".");
    }

    const auto start = std::chrono::steady_clock::now();
    const Searches searches = SearchEachReading(lesson, variant, reading);
    const TextSearchResult& found = searches.found;
    const double seconds = SecondsSince(start);
    if (!found.schedule) {
        say(NoScheduleFound(reading, searches, workers, seconds));
        told.status = Explanation::Status::NotFound;
        run.ruledOut = searches.ruledOut && reading.complete;
        return run;
    }
    const std::string& text = searches.read->text;

    const std::size_t k = found.schedule->Preemptions();
    say(lesson.WorkersOf(variant, true) + " print this text with a schedule of " +
        Counted(k, "preemption", "preemptions") + Fewest(found) + " (" + Searched(found, seconds) +
        ").");
    if (!searches.read->changes.empty())
        say("Read as the program printed it: " + Listed(searches.read->changes) + ".");
    if (!guarded) {
        const auto why = lesson.WhyReferenceForbids(text);
        run.racy = why.has_value();
        say(why ? reference + " can never print it: " + *why + "."
                : reference +
                    " can print it too: " + std::string(lesson.Words().isReferenceOutput) + ".");
    }
    say("");

    told.told = Story(lesson, variant, *found.schedule);
    if (told.told.traced.output != text) {
        say("racelab: the replayed schedule printed something else; nothing is claimed.");
        told.status = Explanation::Status::NotFound;
        return run;
    }
    told.text += told.told.text;
    told.lesson = &lesson;
    told.schedule = found.schedule;
    told.pictureTitle = std::string(program) +
        (found.fewestProven ? ": the schedule with the fewest preemptions that prints this output"
                            : ": a schedule that prints this output");
    return run;
}

// Where a text holds none of the lessons' lines: what it holds instead.
std::string NoneOfItsLines(std::string_view name, const Lesson& lesson,
                           const PastedReading& reading)
{
    std::string said = NotAnOutput(name, lesson, Reading::Kind::NoOutput);
    if (!reading.foundInstead.empty())
        said += "; it holds " + reading.foundInstead;
    return said;
}

// Whose threads tell a run: the program named, or for a run of another
// lesson's lines, the program of that lesson that prints it, with the line
// that says so.
struct Teller {
    const Lesson* lesson = nullptr;
    std::string_view program;
    const Variant* variant = nullptr;
    std::string whose;
};

// The teller of each run. A lesson's runs that were not named share one
// program, the one that prints them all where one does, as where no
// program was named.
std::vector<Teller> Tellers(const Teller& named, std::span<const Lesson* const> lessons,
                            const PastedReading& reading)
{
    std::vector<std::optional<Teller>> byReader(lessons.size());
    std::vector<Teller> tellers;
    for (const std::size_t reader : reading.readers) {
        std::optional<Teller>& teller = byReader[reader];
        if (!teller && lessons[reader] == named.lesson) {
            teller = named;
        } else if (!teller) {
            const ProgramOf other = ProgramPrinting(*lessons[reader], RunsOf(reading, reader));
            const std::string program(other.variant->program);
            teller = Teller{other.lesson, other.variant->program, other.variant,
                            "Told as a run of " + program + ": its lines are those of " +
                                other.lesson->ProgramList() + ", not of " +
                                std::string(named.program) + "."};
        }
        tellers.push_back(*teller);
    }
    return tellers;
}

RunTold ExplainRun(const Teller& teller, const Reading& reading)
{
    RunTold run = ExplainReading(*teller.lesson, teller.program, *teller.variant, reading);
    if (!teller.whose.empty())
        run.explanation.text.insert(0, teller.whose + "\n");
    run.lesson = teller.lesson;
    run.variant = teller.variant;
    return run;
}

// The summary of several runs: "3 runs: 2 racy, 1 as with the lock"; runs
// of several lessons as each lesson says they are.
std::string Summary(const std::vector<RunTold>& runs)
{
    // What is said of some of the runs, and how many.
    std::vector<std::pair<std::string, std::size_t>> parts;
    const auto count = [&parts](const std::string& part) {
        const auto at = std::find_if(parts.begin(), parts.end(), [&part](const auto& counted) {
            return counted.first == part;
        });
        if (at == parts.end())
            parts.emplace_back(part, 1);
        else
            ++at->second;
    };
    // Racy runs first, then those as each reference prints, then the rest.
    for (const RunTold& run : runs)
        if (run.explanation.status == Explanation::Status::Told && run.racy)
            count("racy");
    for (const RunTold& run : runs)
        if (run.explanation.status == Explanation::Status::Told && !run.racy)
            count(std::string(run.lesson->Words().asReference));
    for (const RunTold& run : runs)
        if (run.explanation.status != Explanation::Status::Told && run.ruledOut)
            count("that no schedule of " + run.lesson->WorkersOf(*run.variant) + " prints");
    for (const RunTold& run : runs)
        if (run.explanation.status != Explanation::Status::Told && !run.ruledOut)
            count("not found");
    std::string said = Counted(runs.size(), "run", "runs") + ": ";
    for (std::size_t at = 0; at < parts.size(); ++at)
        said += (at == 0 ? "" : ", ") + Grouped(parts[at].second) + " " + parts[at].first;
    return said + ".";
}

// Whose runs the text holds: "3 runs of mutu or galmee", or "3 runs, 2 of
// mutu or galmee and 1 of reihe or kreuz".
std::string RunsHeld(const std::vector<Teller>& tellers)
{
    std::vector<std::pair<const Lesson*, std::size_t>> lessons;
    for (const Teller& teller : tellers) {
        const auto at = std::find_if(lessons.begin(), lessons.end(), [&teller](const auto& held) {
            return held.first == teller.lesson;
        });
        if (at == lessons.end())
            lessons.emplace_back(teller.lesson, 1);
        else
            ++at->second;
    }
    const std::string runs = Counted(tellers.size(), "run", "runs");
    if (lessons.size() == 1)
        return runs + " of " + lessons.front().first->ProgramList();
    std::string said = runs + ", ";
    for (std::size_t at = 0; at < lessons.size(); ++at)
        said += std::string(at == 0                        ? ""
                                : at + 1 == lessons.size() ? " and "
                                                           : ", ") +
            Grouped(lessons[at].second) + " of " + lessons[at].first->ProgramList();
    return said;
}

// Several runs, each told in its turn, and the summary.
Explanation ExplainRuns(const std::vector<Teller>& tellers, const PastedReading& reading,
                        std::string_view name)
{
    // Far more runs than a learner pastes: each takes up to seconds.
    constexpr std::size_t kMostRunsTold = 100;
    const std::size_t toldRuns = std::min(reading.runs.size(), kMostRunsTold);
    Explanation told;
    told.text = std::string(name) + " holds " + RunsHeld(tellers) +
        (toldRuns == reading.runs.size()
             ? std::string("; each is explained in its turn.\n")
             : "; the first " + Grouped(toldRuns) + " are explained in their turn.\n");
    if (!reading.changes.empty()) {
        const bool onePrinted =
            std::all_of(tellers.begin(), tellers.end(), [&tellers](const Teller& teller) {
                return teller.program == tellers.front().program;
            });
        told.text += std::string(onePrinted ? "Read as the program printed them: "
                                            : "Read as the programs printed them: ") +
            Listed(reading.changes) + ".\n";
    }
    std::vector<RunTold> runs;
    for (std::size_t at = 0; at < toldRuns; ++at) {
        runs.push_back(ExplainRun(tellers[at], reading.runs[at]));
        const Explanation& run = runs.back().explanation;
        const auto [first, last] = reading.lines[at];
        told.text += "\nRun " + Grouped(at + 1) + " of " + Grouped(reading.runs.size()) +
            ", lines " + Grouped(first + 1) + " to " + Grouped(last + 1) + ":\n" + run.text;
        if (run.status != Explanation::Status::Told)
            told.status = Explanation::Status::NotFound;
        if (run.schedule && !told.schedule) {
            told.lesson = run.lesson;
            told.schedule = run.schedule;
            told.told = run.told;
            told.pictureTitle = run.pictureTitle + " (run " + std::to_string(at + 1) + ")";
            told.pictured = "run " + std::to_string(at + 1) + "'s schedule";
        }
    }
    told.text += '\n';
    if (toldRuns < reading.runs.size()) {
        told.text += "Of " + Counted(reading.runs.size(), "run", "runs") + ", the first ";
        told.status = Explanation::Status::NotFound;
    }
    told.text += Summary(runs);
    told.text += '\n';
    return told;
}

}  // namespace

Explanation ExplainOutput(const Lesson& lesson, std::string_view program, const Variant& variant,
                          std::string_view bytes, std::string_view name)
{
    if (bytes.size() > kMaxOutputBytes)
        return Refused(TooLarge(name, lesson));
    // The named lesson reads first; the others find the runs of theirs.
    std::vector<const Lesson*> lessons{&lesson};
    for (const Lesson* other : Lessons())
        if (other != &lesson)
            lessons.push_back(other);
    const PastedReading reading = ReadPasted(lessons, bytes);
    if (reading.kind == Reading::Kind::NoOutput)
        return Refused(NoneOfItsLines(name, lesson, reading));
    if (reading.kind != Reading::Kind::Text)
        return Refused(NotAnOutput(name, lesson, reading.kind));
    const std::vector<Teller> tellers = Tellers({&lesson, program, &variant, ""}, lessons, reading);
    if (reading.runs.size() == 1)
        return ExplainRun(tellers.front(), reading.runs.front()).explanation;
    return ExplainRuns(tellers, reading, name);
}

}  // namespace racelab
