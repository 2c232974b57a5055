/*
 * Defines the array lesson as the one ArrayLesson object behind TheLesson. It holds the fixed
 * tables that describe the lesson: the two workers and their keys, the lesson's wording, the
 * cells, and the sources it shows. Nearly every override forwards to a free function of
 * array_lesson, such as the finding of causes and actions, the reading and judging of output, and
 * the schedule search. Overrides that take a Variant turn it into a Setup with SetupOf first. The
 * variants are the lock placements, and the reference is the one named "whole".
 */
#include "lessons/array/array_lesson.h"

#include <array>

#include "array_steps.h"
#include "causes/words.h"
#include "lessons/array/actions.h"
#include "lessons/array/causes.h"
#include "lessons/array/kinds.h"
#include "lessons/array/observer.h"
#include "lessons/array/pieces.h"
#include "lessons/array/placements.h"
#include "lessons/array/reading/locked_outputs.h"
#include "lessons/array/reading/output_reading.h"
#include "lessons/array/reading/verdict.h"
#include "lessons/array/search/text_search.h"
#include "lessons/array/shown.h"
#include "lessons/array/telling.h"
#include "lessons/array/threads.h"
#include "printed_lines.h"
#include "shared_array.h"
#include "step_layout.h"

// The workers' source texts, shown by Sources under the names workers.h and array_steps.h.
extern const char* const kWorkersSource;
extern const char* const kArrayStepsSource;

namespace racelab::array_lesson {

namespace {

// The sort worker comes first and the multiply worker second; their keys are s, S, 1 and m, M, 2,
// as kKeysHelp explains.
constexpr std::array<ThreadInfo, 2> kThreads{
    {{"sort", 's', 'S', '1', ""}, {"multiply", 'm', 'M', '2', ""}}};

// The second line continues the first one's explanation of s and m.
constexpr std::array<std::string_view, 4> kKeysHelp{
    "s, m   the sort or the multiply worker takes one step: one read or write of an",
    "       element, or one insertion into the output",
    "S, M   it goes on up to and with its next insertion",
    "1, 2   the sort, or the multiply worker, goes on to its end (or to a lock it waits for)",
};

// Designated initializers must follow the order in which LessonWords declares its members, so a
// new entry goes where its member stands.
const LessonWords kWords{
    .steps = "A step is one element read, one element write or one insertion into the stream; a "
             "preemption switches to the other worker while the running one could go on.",
    .invariant = "every element written and every value printed was an initial value doubled 0 "
                 "to 100 times, modulo 2^32",
    .broken = "a value was written that is no initial value doubled 0 to 100 times",
    .variant = "a placement of the lock",
    .variants = "the placements",
    .variantLine = "lock",
    .variantOption = "--lock",
    .outputSize = "about 340 bytes",
    .printsSuchAs = prefixes::kUnsorted,
    .isReferenceOutput = "it is one of the outputs that the lock allows",
    .asReference = "as with the lock",
    .referenceAllows = "mutu's lock allows",
    .referenceForbids = "the lock forbids",
    .noneShows = "With the lock no schedule at all shows any of these",
    .rulesOut = "only the lock rules it out",
    .tableIntro = "How much lock is enough? Each placement of the lock in the workers' own code, "
                  "explored: every schedule there is (all) where that is few enough, else every "
                  "schedule with at most K preemptions.",
    .variantColumn = "placement",
    .asFirstRow = "as no lock",
    .sameAsFirstRow = "a lock keeps out only a worker that takes the same lock, and these locks "
                      "keep nothing apart",
    .brokenInTable = "a value was written that no doubling of the initial values makes",
    .outputLegend = "output so far (the sort's text and multiply's in their colours):",
    .cellsLine = "array",
    .cellsAtEnd = "the array at the end",
    .writes = "writes an element",
    .keysHelp = kKeysHelp,
    .noSingleCause = "more than one interleaving makes it, and undoing any one alone does not "
                     "undo it, so no single cause is ",
    .readsAgain = " to compare",
};

// One cell for each array element, in index order, labelled by Cell and holding its initial value.
std::vector<CellInfo> ArrayCells()
{
    std::vector<CellInfo> cells;
    for (std::size_t i = 0; i < kArraySize; ++i)
        cells.push_back({Cell(static_cast<int>(i)), kInitialValues[i], false});
    return cells;
}

class ArrayLesson final : public Lesson {
public:
    std::string_view Name() const override { return "array"; }
    std::string_view Teaches() const override
    {
        return "two workers on one shared array: the lock makes each worker's whole work one "
               "block, and without it values and doublings are lost and lines mix";
    }
    std::span<const ThreadInfo> Threads() const override { return kThreads; }
    std::span<const CellInfo> Cells() const override
    {
        // Built once on the first call and kept for the program's life, so the span returned
        // points at storage that outlives the call.
        static const std::vector<CellInfo> cells = ArrayCells();
        return cells;
    }
    std::string_view CellsTitle() const override { return "the shared array"; }
    std::string LockName(int lock) const override
    {
        // Lock 0 is the lesson's one lock; any other is numbered from 2, so lock 1 reads "lock 2".
        return lock == 0 ? "the lock" : "lock " + std::to_string(lock + 1);
    }
    std::string ConditionName(int condition) const override
    {
        // Numbered from 1: condition 0 reads "condition 1".
        return "condition " + std::to_string(condition + 1);
    }
    std::span<const Variant> Variants() const override { return Placements(); }
    // The reference is mutu's placement, the lock around the whole work; the dereference needs
    // FindPlacement to know "whole".
    const Variant& Reference() const override { return *FindPlacement("whole"); }
    std::span<const DamageKind> Kinds() const override { return array_lesson::Kinds(); }
    std::span<const int> ChallengeOrder() const override { return kDamageByLesson; }
    std::span<const SourceFile> Sources() const override
    {
        // Static for the same reason as Cells: the returned span must stay valid.
        static const std::array<SourceFile, 2> sources{
            {{"workers.h", kWorkersSource}, {"array_steps.h", kArrayStepsSource}}};
        return sources;
    }
    std::optional<std::size_t> TotalSteps() const override
    {
        // Both workers together take a fixed number of steps: the sort's count plus the multiply
        // worker's.
        return static_cast<std::size_t>(steps::kSort + steps::kMultiply);
    }
    const LessonWords& Words() const override { return kWords; }

    // Returns a factory, not an observer: a caller can make a fresh RunObserver for each run
    // through the pointer.
    std::unique_ptr<RunObserver> (*Observer() const)() override { return &MakeObserver; }
    std::vector<Cause> FindCauses(const Variant& variant, const Outcome& traced) const override
    {
        // The setup lets FindCauses replay the run with steps moved, to check which candidate's
        // undoing undoes the damage.
        return array_lesson::FindCauses(SetupOf(variant), traced);
    }

    std::string TellCause(const Outcome& traced, const Cause& cause) const override
    {
        return array_lesson::TellCause(traced, cause);
    }
    std::string_view RoleName(int role) const override
    {
        // RoleName indexes a table by the role, so the number must be a valid Role.
        return array_lesson::RoleName(static_cast<Role>(role));
    }
    std::vector<std::pair<std::size_t, std::size_t>>
    CarriedValues(const Cause& cause) const override
    {
        return array_lesson::CarriedValues(cause);
    }
    std::optional<std::pair<std::size_t, std::size_t>> BrokenInto(const Cause& cause) const override
    {
        return array_lesson::BrokenInto(cause);
    }
    std::vector<std::size_t> WhereShown(const Outcome& traced, const Cause& cause) const override
    {
        return array_lesson::WhereShown(traced, cause);
    }
    std::vector<Action> FindActions(const Outcome& traced) const override
    {
        return array_lesson::FindActions(traced);
    }
    // Sort passes and doublings may be told as one block; printed lines never are.
    bool TellsTogether(int kind) const override { return kind != PrintLine; }
    std::string Together(const Outcome& traced, const std::vector<const Action*>& actions,
                         bool label) const override
    {
        return array_lesson::Together(traced, actions, label);
    }
    std::string Part(const Outcome& traced, const Action& action, std::size_t first,
                     std::size_t last, bool label) const override
    {
        return array_lesson::Part(traced, action, first, last, label);
    }
    std::string Afterwards(const Outcome& traced) const override
    {
        // Each final element value in order; for values 2, 4 and 6 the text reads "  The array
        // ends as 2 4 6.".
        std::vector<std::string> values;
        for (const std::uint32_t value : traced.values)
            values.push_back(std::to_string(value));
        std::string text = "  The array ends as " + Joined(values, " ") + ".\n";
        // Added only when the multiply worker inserted output before its first step under a lock,
        // while the sort was between its first and last steps, and some wait happened.
        if (const auto story = FindAnnouncedBeforeLock(traced))
            text += TellAnnouncedBeforeLock(traced, *story);
        return text;
    }

    Reading ReadOutput(std::string_view bytes) const override
    {
        return array_lesson::ReadOutput(bytes);
    }
    bool IsOwnLine(std::string_view line) const override { return array_lesson::IsOwnLine(line); }
    bool IsWholeLine(std::string_view line) const override
    {
        return array_lesson::IsWholeLine(line);
    }
    bool OpensLine(std::string_view line) const override { return array_lesson::OpensLine(line); }
    // Its lines cost little to know: any text is read for them.
    bool MayHoldRuns(std::string_view) const override { return true; }
    bool BeginsAnotherRun(const std::vector<std::string>& run, std::string_view line) const override
    {
        return array_lesson::BeginsAnotherRun(run, line);
    }
    TextSearchResult FindSchedule(const Variant& variant, const std::string& text) const override
    {
        return array_lesson::FindSchedule(SetupOf(variant), text);
    }
    // Judges the captured output text alone, with no trace behind it.
    Verdict Judge(const std::string& output) const override { return JudgeText(output); }
    std::optional<std::string> WhyReferenceForbids(std::string_view text) const override
    {
        return WhyTheLockForbids(text);
    }
    std::string MarkedLines(const std::string& output) const override
    {
        return array_lesson::MarkedLines(output);
    }
    // The outputs that the reference placement allows, which a run's output is checked against.
    const std::set<std::string>* ReferenceOutputs() const override { return &LockedOutputs(); }
};

}  // namespace

const Lesson& TheLesson()
{
    // A function-local static is made once, on the first call, and every caller gets the same
    // object.
    static const ArrayLesson lesson;
    return lesson;
}

}  // namespace racelab::array_lesson
