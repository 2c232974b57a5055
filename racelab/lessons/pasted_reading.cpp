#include "lessons/pasted_reading.h"

#include <utility>
#include <vector>

#include "reading/pasted_text.h"
#include "reading/text_encoding.h"

namespace racelab {

namespace {

// A reading that ReadOutput made of the whole text and that needs nothing
// more: it found the output's form with no line left unread.
bool ReadWhole(const Reading& reading)
{
    return reading.kind == Reading::Kind::Text && !reading.candidates.empty() &&
        reading.reason.empty();
}

void PutFirst(const std::vector<std::string>& changes, std::vector<std::string>& into)
{
    into.insert(into.begin(), changes.begin(), changes.end());
}

}  // namespace

PastedReading ReadPasted(const Lesson& lesson, std::string_view bytes)
{
    const Lesson* const one[] = {&lesson};
    return ReadPasted(one, bytes);
}

PastedReading ReadPasted(std::span<const Lesson* const> lessons, std::string_view bytes)
{
    PastedReading pasted;
    const CopyRead copy = ReadCopy(bytes);
    if (copy.reading.kind != Reading::Kind::Text) {
        pasted.kind = copy.reading.kind;
        return pasted;
    }
    const std::vector<const OwnLines*> readers(lessons.begin(), lessons.end());
    PastedText found = FindRuns(copy.decoded.text, readers);
    std::vector<std::string> changes;
    if (!copy.decoded.change.empty())
        changes.push_back(copy.decoded.change);
    changes.insert(changes.end(), found.changes.begin(), found.changes.end());

    // Each run as the lesson reads an output; a run of lines that holds
    // none of its texts (a number that a shell's command printed) is none.
    for (const PastedRun& run : found.runs) {
        Reading reading = lessons[run.reader]->ReadOutput(run.text);
        if (reading.kind != Reading::Kind::Text)
            continue;
        if (reading.reasonLine)
            *reading.reasonLine += run.firstLine;
        if (run.dropped > 0 && reading.candidates.empty()) {
            reading.complete = false;
            reading.incomplete = "lines between its lines were taken for other text";
        }
        pasted.runs.push_back(std::move(reading));
        pasted.lines.emplace_back(run.firstLine, run.lastLine);
        pasted.readers.push_back(run.reader);
    }
    if (pasted.runs.size() <= 1) {
        // What a console's copy holds, the lesson reads as it always did.
        const std::size_t reader = pasted.readers.empty() ? 0 : pasted.readers.front();
        Reading whole = lessons[reader]->ReadOutput(bytes);
        const bool runRead = pasted.runs.size() == 1 && !pasted.runs.front().candidates.empty();
        // Its reading stands where it found the output, or where it says
        // why none is there and the run found says no more.
        if (!found.beyondConsoleCopy &&
            (ReadWhole(whole) ||
             (whole.kind == Reading::Kind::Text && !runRead && !pasted.runs.empty()))) {
            pasted.runs.clear();
            pasted.runs.push_back(std::move(whole));
            pasted.lines.clear();
            pasted.lines.emplace_back(0, copy.read.lines.empty() ? 0 : copy.read.lines.size() - 1);
            pasted.readers.assign(1, reader);
            return pasted;
        }
        if (pasted.runs.empty()) {
            pasted.kind = Reading::Kind::NoOutput;
            pasted.foundInstead = std::move(found.foundInstead);
            return pasted;
        }
        Reading& run = pasted.runs.front();
        for (ReadText& candidate : run.candidates)
            PutFirst(changes, candidate.changes);
        PutFirst(changes, run.reasonChanges);
        return pasted;
    }
    pasted.changes = std::move(changes);
    return pasted;
}

}  // namespace racelab
