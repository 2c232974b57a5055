#pragma once

// What a lesson supplies to racelab. A lesson is a small program of the
// suite whose threads' own code runs on traced twins (execution/traced.h);
// it gives racelab what it needs to explore that code, judge its runs and
// tell them: its threads and shared cells, its variants (the real
// programs and other placements of its locks), its kinds of damage as
// data, an observer that says what damage a run did, the causes of that
// damage and their words, and its own ways to read and explain a printed
// text. Everything in racelab above this layer (play, the pictures,
// explore, explain, run, locks, the page) sees a lesson only through this
// interface. Each lesson lives in a folder of its own under lessons/ and
// is listed in catalogue.cpp.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "causes/cause.h"
#include "causes/damage_kind.h"
#include "causes/stretches.h"
#include "execution/execution.h"
#include "execution/source_code.h"
#include "reading/pasted_text.h"
#include "reading/reading.h"
#include "reading/verdict.h"
#include "search/schedule_search.h"

namespace racelab {

// A thread of the lesson: its name on the command line, in a saved schedule
// and in a label ("producer"), and play's keys that step it one step, to
// its next insertion, and to its end; and how a sentence calls it where
// "the" and its name would not do ("consumer A").
struct ThreadInfo {
    std::string_view name;
    char step = 0;
    char toInsertion = 0;
    char toEnd = 0;
    std::string_view called;
};

// A shared cell: how texts name it ("[6]", "balance") and its value when
// a run starts. A signed cell holds a 32-bit value in two's complement.
struct CellInfo {
    std::string name;
    std::uint32_t initial = 0;
    bool isSigned = false;
};

// One variant of the threads' code: a real program of the suite, or another
// placement of its locks that only racelab runs.
struct Variant {
    std::string_view name;     // on the command line: "none", "whole", ...
    std::string_view title;    // "no lock (galmee)"
    std::string_view program;  // the real program that is this variant, if any: "galmee"
    std::vector<Body> bodies;  // one for each thread
    // How many preemptions explore visits when not told: enough for every
    // schedule where the variant's locks make them few.
    int preemptions = 2;
    // What explore's heading says of it after whose workers they are:
    // ", without the lock".
    std::string_view qualifier;
    // Where no schedule shows a kind of damage, what its locks keep apart,
    // in a sentence; empty when that is not the point.
    std::string_view keepsApart;
};

// The sentences and phrases in which racelab speaks of a lesson where the
// words are the lesson's own. Those with a value here fit any lesson, and a
// lesson names them only to say them otherwise.
struct LessonWords {
    // What a step is, in explore's heading.
    std::string_view steps;
    // The lesson's invariant, held in every schedule ("every element
    // written ... was ..."), and what breaks it ("a value was written
    // that ..."); empty where the lesson has none.
    std::string_view invariant;
    std::string_view broken;
    // The variant in a refusal ("a placement of the lock") and all of them
    // ("the placements"); the word that names it in a saved schedule
    // ("lock").
    std::string_view variant;
    std::string_view variants;
    std::string_view variantLine = "variant";
    // The option that names a variant on the command line: "--lock".
    std::string_view variantOption = "--variant";
    // How long an output is, for a refusal of a larger file: "about 340
    // bytes"; a line's text that every output holds, for a refusal of a
    // text without one: "Unsortiertes Array: ".
    std::string_view outputSize;
    std::string_view printsSuchAs;
    // What explain says of an output that the reference program prints
    // too: "it is one of the outputs that the lock allows".
    std::string_view isReferenceOutput;
    // The text of an output that the reference program prints, as run
    // tells it: "as with the lock".
    std::string_view asReference;
    // What decides the reference program's outputs, as the counts of them
    // say: "mutu's lock allows" ("ones that mutu's lock allows"); what it
    // forbids, as run says of the reference's runs ("printed what the lock
    // forbids"); the sentence that no schedule of the reference shows any
    // damage begins "With the lock", and what alone rules damage out
    // ("only the lock rules it out").
    std::string_view referenceAllows;
    std::string_view referenceForbids;
    std::string_view noneShows;
    std::string_view rulesOut;
    // The table of variants: what it asks, above it; its first column's
    // head ("placement"); what a row's lesson says of a variant with its
    // first row's outputs ("as no lock") and why ("a lock keeps out
    // ..."); what a row says when the invariant broke.
    std::string_view tableIntro;
    std::string_view variantColumn = "variant";
    std::string_view asFirstRow = "as the first variant";
    std::string_view sameAsFirstRow;
    std::string_view brokenInTable;
    // Play's line over the output, which says that each thread's text is
    // in its colour.
    std::string_view outputLegend;
    // Play's line of the cells begins with this: "array".
    std::string_view cellsLine = "shared";
    // The cells as a picture names them at the end: "the array at the end".
    std::string_view cellsAtEnd;
    // What a picture's square means: "writes an element".
    std::string_view writes;
    // Play's help on its keys that step the threads, line by line.
    std::span<const std::string_view> keysHelp;
    // Why no cause of a kind of damage is told, before what is not
    // ("told", "shown"): "more than one interleaving makes it, ..., so no
    // single cause is ".
    std::string_view noSingleCause = "racelab knows no single cause of it in this run, so none is ";
    // What play says of a thread that has read and will read again:
    // " to compare".
    std::string_view readsAgain = "";
};

// A lesson says which lines of a learner's text are its programs' own
// (OwnLines), so that its runs are found in whatever holds them.
class Lesson : public OwnLines {
public:
    // --- what it is -------------------------------------------------------

    // "array": how the lessons' listing names it.
    virtual std::string_view Name() const = 0;
    // What it teaches, in a sentence, for the listing.
    virtual std::string_view Teaches() const = 0;
    virtual std::span<const ThreadInfo> Threads() const = 0;
    virtual std::span<const CellInfo> Cells() const = 0;
    // What the cells are, as a picture's heading names them: "the shared
    // array".
    virtual std::string_view CellsTitle() const = 0;
    // How texts name a lock ("the lock", "account a's lock") and a
    // condition.
    virtual std::string LockName(int lock) const = 0;
    virtual std::string ConditionName(int condition) const = 0;
    // Its variants in the order of the table of variants.
    virtual std::span<const Variant> Variants() const = 0;
    // The real program whose locks are sound: the others are measured
    // against its outputs.
    virtual const Variant& Reference() const = 0;
    virtual std::span<const DamageKind> Kinds() const = 0;
    // The kinds in the order in which play sets its challenges and a
    // variant's lesson tells its simplest damage: what teaches most first.
    virtual std::span<const int> ChallengeOrder() const = 0;
    virtual std::span<const SourceFile> Sources() const = 0;
    // How many steps a run takes, where every run takes as many.
    virtual std::optional<std::size_t> TotalSteps() const = 0;
    // Whether explore visits every schedule there is, growing its bound on
    // preemptions until it has; otherwise it stops at a variant's bound.
    virtual bool ExploresEverySchedule() const { return false; }
    // What the program's main thread prints after its threads, from the
    // cells they left; none where it prints nothing.
    virtual Epilogue ProgramEnd() const { return nullptr; }
    virtual const LessonWords& Words() const = 0;

    // --- judging runs -----------------------------------------------------

    // Makes a fresh observer for each execution.
    virtual std::unique_ptr<RunObserver> (*Observer() const)() = 0;
    // The causes of each kind of damage in a traced run of the variant, at
    // most one for each kind the run shows.
    virtual std::vector<Cause> FindCauses(const Variant& variant, const Outcome& traced) const = 0;

    // --- telling runs -----------------------------------------------------

    // The cause in one sentence; the run is the traced run it was found in.
    virtual std::string TellCause(const Outcome& traced, const Cause& cause) const = 0;
    // A role of a cause's step in a few words, as a picture labels it.
    virtual std::string_view RoleName(int role) const = 0;
    // The pairs (from, to), positions in cause.steps, where the later step
    // carries the value that the earlier read or made.
    virtual std::vector<std::pair<std::size_t, std::size_t>>
    CarriedValues(const Cause& cause) const = 0;
    // For a cause of mixed or misordered lines: the steps where the thread
    // that the other broke into opened what it broke into and closed it.
    virtual std::optional<std::pair<std::size_t, std::size_t>>
    BrokenInto(const Cause& cause) const = 0;
    // The insertions that show the cause's damage in what the run printed.
    virtual std::vector<std::size_t> WhereShown(const Outcome& traced,
                                                const Cause& cause) const = 0;
    // The run's actions in the order of their first steps.
    virtual std::vector<Action> FindActions(const Outcome& traced) const = 0;
    // Whether the pieces' words tell each lock taken and left, so that a
    // stretch's telling need not.
    virtual bool TellsLocksInPieces() const { return false; }
    // Whether whole actions of the kind, one after another, are told as one
    // piece.
    virtual bool TellsTogether(int kind) const = 0;
    // A piece in words: whole actions told together, or the steps `first`
    // to `last` of one action; as the text of a run tells it, or as a
    // picture's row labels it.
    virtual std::string Together(const Outcome& traced, const std::vector<const Action*>& actions,
                                 bool label) const = 0;
    virtual std::string Part(const Outcome& traced, const Action& action, std::size_t first,
                             std::size_t last, bool label) const = 0;
    // The lines told of a run after its stretches: how the cells ended,
    // and what else the lesson sees in it. Each line indented by two
    // blanks and ending in "\n".
    virtual std::string Afterwards(const Outcome& traced) const = 0;
    // What a thread holds and will do next, for play: "holds 8 from [6],
    // will write 16 to [6]".
    virtual std::string Holds(const Outcome& now, ThreadId thread, const NextStep& next) const;

    // --- printed texts ----------------------------------------------------

    // Reads a learner's copy of one run in every way that a copy allows
    // (lessons/pasted_reading.h finds the runs in any text first).
    virtual Reading ReadOutput(std::string_view bytes) const = 0;
    // A schedule of the variant's threads that prints the text, with the
    // fewest preemptions it can find.
    virtual TextSearchResult FindSchedule(const Variant& variant,
                                          const std::string& text) const = 0;
    // What a printed text shows, judged from the text.
    virtual Verdict Judge(const std::string& output) const = 0;
    // Why the reference program cannot print the text; nothing when it can.
    virtual std::optional<std::string> WhyReferenceForbids(std::string_view text) const = 0;
    // The output's lines, each marked with what the text shows wrong in it
    // and ending in "\n".
    virtual std::string MarkedLines(const std::string& output) const = 0;
    // Every text the reference program can print, worked out apart from
    // running it, where the lesson knows them; the explorer's outputs of
    // the reference are checked against them.
    virtual const std::set<std::string>* ReferenceOutputs() const = 0;

    // --- derived from the above -------------------------------------------

    // What an execution of the variant needs.
    Setup SetupOf(const Variant& variant) const;
    // The variant of that name, or none.
    const Variant* FindVariant(std::string_view name) const;
    // The variant that is the program, or none.
    const Variant* ProgramVariant(std::string_view program) const;
    std::vector<std::string_view> ThreadNames() const;
    std::string_view ThreadName(ThreadId thread) const { return Threads()[thread].name; }
    // The thread as a sentence calls it: "the sort", "consumer A"; "The
    // sort" at the beginning of a sentence.
    std::string Called(ThreadId thread, bool beginsSentence = false) const;
    const DamageKind& Kind(int kind) const { return Kinds()[static_cast<std::size_t>(kind)]; }
    // "[6]", "balance".
    const std::string& CellName(int cell) const;
    // The cell's value as the lesson prints it: signed where the cell is.
    std::string ValueText(int cell, std::uint32_t value) const;
    // One step in words: "reads [6] = 8", "writes 16 to [6]", "prints " 8""
    // (its text quoted), "ends its line", "takes the lock".
    std::string StepDone(const Outcome& traced, const Event& event) const;
    // Whose workers run the variant: "galmee's workers", or "the workers
    // with " and its title ("The ..." to begin a sentence).
    std::string WorkersOf(const Variant& variant, bool beginsSentence = false) const;
    // The sentence that refuses a variant's name that names none.
    std::string NotAVariant(std::string_view name) const;
    // The kind whose picture's name this is ("lost-value"), as a challenge
    // is named on the command line, in a receipt and in a teacher's list.
    std::optional<int> KindNamed(std::string_view picture) const;
    // The challenges by those names, in their order: "line-order, ...";
    // and the sentence that refuses a name that is none of them.
    std::string ChallengeList() const;
    std::string NotAChallenge(std::string_view name) const;
    // The lesson's programs in a sentence, the reference first: "mutu or
    // galmee".
    std::string ProgramList(std::string_view last = " or ") const;
    // The lesson's source, where a step's place is found.
    const SourceCode& Code() const;

private:
    mutable std::unique_ptr<SourceCode> code_;
};

// The kind of damage and its cause: "a doubling lost: " and the cause in
// the lesson's words; or, where no single cause was found, that more than
// one interleaving makes it, so that no single cause is `shown` ("told").
std::string TellDamage(const Lesson& lesson, const Outcome& traced,
                       const std::vector<Cause>& causes, int damage, std::string_view shown);

// A verdict in words: as the reference program prints, or the kinds with
// why, certain ones first.
std::string VerdictText(const Lesson& lesson, const Verdict& verdict);

// A traced run and the causes of its damage: what every view of a run
// tells.
struct CausedRun {
    Outcome traced;
    std::vector<Cause> causes;
};

// Replays the schedule with every step recorded, and finds its causes.
CausedRun TraceCauses(const Lesson& lesson, const Variant& variant, const Schedule& schedule);

}  // namespace racelab
