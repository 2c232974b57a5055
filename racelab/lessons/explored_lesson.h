#pragma once

// A lesson whose programs are small enough that racelab explores every
// schedule of each variant (search/every_schedule.h), and answers every
// question about a printed text from that: which schedule prints it with
// the fewest preemptions, what every run that prints it shows, whether the
// reference program prints it, and how to read a learner's copy of it.
// It tells a run step by step in the same words for every such lesson:
// each printed line as one piece, every other step on its own, with the
// locks taken and left along the way.
//
// A lesson built on it supplies what is its own: its threads, cells,
// variants, kinds, observer, causes and their words, and a mark for a line
// that shows damage.

#include <memory>
#include <mutex>
#include <vector>

#include "lessons/lesson.h"
#include "search/every_schedule.h"

namespace racelab {

class ExploredLesson : public Lesson {
public:
    std::optional<std::size_t> TotalSteps() const override { return std::nullopt; }
    bool ExploresEverySchedule() const override { return true; }
    bool TellsLocksInPieces() const override { return true; }

    std::vector<Action> FindActions(const Outcome& traced) const override;
    bool TellsTogether(int kind) const override;
    std::string Together(const Outcome& traced, const std::vector<const Action*>& actions,
                         bool label) const override;
    std::string Part(const Outcome& traced, const Action& action, std::size_t first,
                     std::size_t last, bool label) const override;
    std::string Afterwards(const Outcome& traced) const override;
    std::vector<std::pair<std::size_t, std::size_t>> CarriedValues(const Cause&) const override
    {
        return {};
    }
    std::optional<std::pair<std::size_t, std::size_t>> BrokenInto(const Cause&) const override
    {
        return std::nullopt;
    }

    Reading ReadOutput(std::string_view bytes) const override;
    // A line that some run of some variant prints, with its blanks or
    // without; another run begins at an output's first line that the lines
    // before it do not go on with.
    bool IsOwnLine(std::string_view line) const override;
    // Every line that a run prints is whole: a console's pieces are not
    // read.
    bool IsWholeLine(std::string_view line) const override;
    bool OpensLine(std::string_view line) const override;
    // Whether the text holds the first word of the line that every output
    // holds ("Ueberweisung"), which a thread prints in one piece; it is
    // asked before every run is explored.
    bool MayHoldRuns(std::string_view text) const override;
    bool BeginsAnotherRun(const std::vector<std::string>& run,
                          std::string_view line) const override;
    TextSearchResult FindSchedule(const Variant& variant, const std::string& text) const override;
    Verdict Judge(const std::string& output) const override;
    std::optional<std::string> WhyReferenceForbids(std::string_view text) const override;
    std::string MarkedLines(const std::string& output) const override;
    const std::set<std::string>* ReferenceOutputs() const override;

    // Every schedule of the variant, explored once and kept.
    const EverySchedule& Every(const Variant& variant) const;

protected:
    ExploredLesson();
    ~ExploredLesson() override;

    // What a printed line shows wrong, in a few words; empty for none.
    virtual std::string MarkLine(std::string_view line) const = 0;

private:
    // Every line that some run of some variant prints, and each of them
    // without its blanks, for reading a copy.
    struct KnownLines;
    const KnownLines& Known() const;
    // The line as the programs print it, where some run prints it.
    std::optional<std::string> Printed(std::string_view line) const;

    mutable std::mutex mutex_;
    mutable std::vector<std::unique_ptr<EverySchedule>> every_;
    mutable std::unique_ptr<KnownLines> known_;
    mutable std::unique_ptr<std::set<std::string>> referenceOutputs_;
};

}  // namespace racelab
