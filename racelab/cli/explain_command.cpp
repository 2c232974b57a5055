// racelab explain: the schedule behind one output of mutu or galmee, found
// by a search that the text guides, replayed and told.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "causes/output_reading.h"
#include "cli/commands.h"
#include "cli/picture_files.h"
#include "cli/report.h"
#include "cli/story.h"
#include "console.h"
#include "execution/bodies.h"
#include "execution/placements.h"
#include "execution/schedule_file.h"
#include "launch/launch.h"
#include "search/locked_outputs.h"
#include "search/text_search.h"
#include "views/svg.h"

namespace racelab {

namespace {

// Far more than any output: the programs print about 340 bytes.
constexpr std::size_t kMaxInput = std::size_t{1} << 20;

struct Input {
    std::string bytes;
    std::string name;     // as the learner named it, or "standard input"
    std::string problem;  // why it cannot be read, if it cannot
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Reads at most kMaxInput + 1 bytes, so that a larger input shows.
void ReadAll(std::FILE* file, Input& input)
{
    char block[65536];
    while (input.bytes.size() <= kMaxInput) {
        const std::size_t got = std::fread(block, 1, sizeof block, file);
        input.bytes.append(block, got);
        if (got < sizeof block) {
            if (std::ferror(file) != 0)
                input.problem = "cannot read " + input.name + ": " + std::strerror(errno);
            return;
        }
    }
}

Input ReadInput(const std::string& file)
{
    Input input;
    if (file.empty() || file == "-") {
        input.name = "standard input";
        if (StandardInputIsTerminal()) {
            runtime::ConsoleStream& err = StandardError();
            err << "Paste the output of mutu or galmee, then end it with Ctrl-D on a line of its "
                   "own (Ctrl-Z and Enter on Windows)."
                << runtime::endl;
        }
        ReadAll(stdin, input);
        return input;
    }
    input.name = file;
    std::error_code error;
    const auto status = std::filesystem::status(file, error);
    if (status.type() == std::filesystem::file_type::not_found) {
        input.problem = file + " does not exist";
        return input;
    }
    if (status.type() == std::filesystem::file_type::directory) {
        input.problem = file + " is a directory; give the file that holds the output";
        return input;
    }
    errno = 0;
    const std::unique_ptr<std::FILE, FileCloser> opened(std::fopen(file.c_str(), "rb"));
    if (!opened) {
        input.problem = "cannot read " + file + ": " +
            (errno != 0 ? std::strerror(errno) : "it cannot be opened");
        return input;
    }
    ReadAll(opened.get(), input);
    return input;
}

// Why the input cannot be read at all, if it cannot.
std::string Unreadable(const Input& input)
{
    if (!input.problem.empty())
        return input.problem;
    if (input.bytes.size() > kMaxInput)
        return input.name +
            " holds more than 1 MiB, and an output of mutu or galmee is about 340 "
            "bytes";
    return {};
}

std::string EmptyInput(const Input& input)
{
    return input.name + " is empty; save the output of mutu or galmee into it";
}

std::string BinaryInput(const Input& input)
{
    return input.name + " holds binary data, not the text of an output";
}

// Why a saved schedule holds nothing to read, if it does not.
std::string Unusable(const Input& input)
{
    if (std::string unreadable = Unreadable(input); !unreadable.empty())
        return unreadable;
    if (input.bytes.find_first_not_of(" \t\r\n") == std::string::npos)
        return EmptyInput(input);
    if (input.bytes.find('\0') != std::string::npos)
        return BinaryInput(input);
    return {};
}

// Why the learner's text holds nothing to explain, if it does not.
std::string NotAnOutput(const Input& input, Reading::Kind kind)
{
    switch (kind) {
    case Reading::Kind::Empty:
        return EmptyInput(input);
    case Reading::Kind::Binary:
        return BinaryInput(input);
    case Reading::Kind::NoOutput:
        return input.name +
            " holds no output of mutu or galmee: no line holds any of the texts that they "
            "print, such as \"Unsortiertes Array: \"";
    case Reading::Kind::Text:
        break;
    }
    return {};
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

std::string Searched(const TextSearchResult& found, double seconds)
{
    return Counted(found.states, "state", "states") + " searched, " + Seconds(seconds) + ", " +
        Mebibytes(found.memoryBytes);
}

}  // namespace

namespace {

// Writes the picture, if one was asked for; an error sentence, or nothing.
std::string DrawIfAsked(const ExplainCommand& command, const std::string& title,
                        const Schedule& schedule, const Told& told)
{
    if (command.svg.empty())
        return {};
    std::string failed = WriteFile(command.svg, Picture(title, schedule, told.traced, told.causes));
    if (!failed.empty())
        return failed;
    SayLine();
    SayLine("The picture of this schedule is in " + command.svg + ".");
    return {};
}

// explain --schedule: a saved schedule, replayed and told.
int ExplainSchedule(const ExplainCommand& command)
{
    const Input input = ReadInput(command.schedule);
    if (const std::string unusable = Unusable(input); !unusable.empty())
        return Refuse(unusable);
    std::string problem;
    const SavedSchedule saved = ParseSchedule(input.bytes, problem);
    if (!problem.empty())
        return Refuse(input.name + " holds no schedule: " + problem);
    const Placement& placement = *FindPlacement(saved.lock);
    SayLine("The schedule in " + input.name + ", of the workers with " +
            std::string(placement.title) + ": " + Describe(saved.schedule) + ".");
    SayLine();
    const Told told = Story(placement.bodies, saved.schedule);
    Say(told.text);
    if (const std::string failed = DrawIfAsked(
            command, saved.program + ": the schedule in " + input.name, saved.schedule, told);
        !failed.empty()) {
        runtime::cout.Flush();
        return Refuse(failed);
    }
    runtime::cout.Flush();
    return 0;
}

}  // namespace

int Execute(const ExplainCommand& command)
{
    if (!command.svg.empty())
        if (const std::string unwritable = CannotWrite(command.svg); !unwritable.empty())
            return Refuse(unwritable);
    if (!command.schedule.empty())
        return ExplainSchedule(command);

    // The workers are the program's, or those of another placement of the
    // lock; the text is judged by mutu's lock when they are mutu's.
    const Placement* placement = PlacementFor(command.program, command.lock);
    if (placement == nullptr)
        return Refuse(command.lock + " is not a placement of the lock; the placements are " +
                      std::string(PlacementNames()));
    const bool guarded = placement->name == "whole";
    const std::string workers = placement->name == "none" ? std::string("galmee's workers")
        : guarded                                         ? std::string("mutu's workers")
                  : "the workers with " + std::string(placement->title);
    const Input input = ReadInput(command.file);
    if (const std::string unreadable = Unreadable(input); !unreadable.empty())
        return Refuse(unreadable);

    const Reading reading = ReadOutput(input.bytes);
    if (reading.kind != Reading::Kind::Text)
        return Refuse(NotAnOutput(input, reading.kind));
    if (reading.candidates.empty()) {
        SayLine(reading.complete
                    ? "No schedule of " + workers +
                        " prints this text, read in every way that a copy allows: " +
                        reading.reason + "."
                    : "Not read in every way that a copy allows (too many); none of the ways "
                      "tried is a text that the workers print: " +
                        reading.reason + ".");
        if (!reading.reasonChanges.empty())
            SayLine("Read with these changes: " + Listed(reading.reasonChanges) + ".");
        runtime::cout.Flush();
        return 1;
    }

    if (guarded) {
        // The lock's rules tell at once whether mutu can print the text, in
        // every way that it may be read.
        const auto forbidden = [](const ReadText& read) { return WhyTheLockForbids(read.text); };
        if (std::all_of(reading.candidates.begin(), reading.candidates.end(), forbidden))
            SayLine("mutu cannot print this text: " + *forbidden(reading.candidates.front()) + ".");
    }

    const Bodies bodies = placement->bodies;
    const auto start = std::chrono::steady_clock::now();
    const Searches searches = SearchEachReading(bodies, reading);
    const TextSearchResult& found = searches.found;
    const double seconds = SecondsSince(start);
    const std::string readings = reading.candidates.size() == 1 ? std::string()
                                                                : " in any of the " +
            std::to_string(reading.candidates.size()) + " ways that a copy allows to read it";

    if (!found.schedule) {
        if (searches.ruledOut && reading.complete)
            SayLine("No schedule of " + workers + " prints this text" + readings +
                    ": every schedule that could was ruled out (" + Searched(found, seconds) +
                    ").");
        else if (searches.ruledOut)
            SayLine("Not read in every way that a copy allows (too many); no schedule of " +
                    workers + " prints any of the " + std::to_string(reading.candidates.size()) +
                    " ways tried (" + Searched(found, seconds) + ").");
        else
            SayLine("Not found within the search's bound (" + Searched(found, seconds) +
                    "): no schedule of " + workers + " that the search reached prints this text" +
                    readings + ", and it could not reach them all.");
        runtime::cout.Flush();
        return 1;
    }
    const std::string& text = searches.read->text;

    const std::size_t k = found.schedule->preemptions.size();
    std::string said = workers;
    if (said.starts_with("the "))
        said[0] = 'T';
    SayLine(said + " print this text with a schedule of " +
            Counted(k, "preemption", "preemptions") +
            (found.fewestProven ? (k == 0 ? "" : "; none with fewer prints it")
                                : "; that is the fewest found, and fewer were not ruled out") +
            " (" + Searched(found, seconds) + ").");
    if (!searches.read->changes.empty())
        SayLine("Read as the program printed it: " + Listed(searches.read->changes) + ".");
    if (!guarded) {
        const auto why = WhyTheLockForbids(text);
        SayLine(why ? "mutu can never print it: " + *why + "."
                    : "mutu can print it too: it is one of the outputs that the lock allows.");
    }
    SayLine();

    const Told told = Story(bodies, *found.schedule);
    if (told.traced.output != text) {
        SayLine("racelab: the replayed schedule printed something else; nothing is claimed.");
        runtime::cout.Flush();
        return 1;
    }
    Say(told.text);
    const std::string title = command.program +
        (found.fewestProven ? ": the schedule with the fewest preemptions that prints this output"
                            : ": a schedule that prints this output");
    if (const std::string failed = DrawIfAsked(command, title, *found.schedule, told);
        !failed.empty()) {
        runtime::cout.Flush();
        return Refuse(failed);
    }
    runtime::cout.Flush();
    return 0;
}

}  // namespace racelab
