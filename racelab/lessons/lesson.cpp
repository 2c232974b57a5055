/*
 * Builds a lesson's derived services from its virtual members: the setup an execution of a variant
 * needs, lookups of variants, kinds and threads by name, and the phrases racelab prints about
 * steps, threads, variants and verdicts. A lesson changes what these helpers say by overriding its
 * spans and words, not these functions. TraceCauses joins the layers: it runs a schedule with
 * tracing on and hands that trace to the lesson's FindCauses, whose causes TellDamage then puts
 * into words. The source code is built on first need and cached.
 */
#include "lessons/lesson.h"

#include "causes/words.h"

namespace racelab {

namespace {

// The thread's last reads, newest first, up to its last step that was no
// read.
std::vector<const Event*> LastReads(const Outcome& outcome, ThreadId thread, std::size_t count)
{
    std::vector<const Event*> reads;
    for (auto at = outcome.events.rbegin(); at != outcome.events.rend() && reads.size() < count;
         ++at) {
        if (at->thread != thread)
            continue;
        // A non-read step of this thread ends the search, so reads before the thread's last write,
        // lock or print are never returned: for the thread's steps read a, write a, read b, read c
        // and a count of 2, the result is c then b.
        if (at->kind != Event::Read)
            break;
        // The pointers point into outcome.events and stay usable only while that outcome is alive
        // and unchanged.
        reads.push_back(&*at);
    }
    return reads;
}

}  // namespace

Setup Lesson::SetupOf(const Variant& variant) const
{
    Setup setup;
    setup.bodies = variant.bodies;
    // Initial values follow Cells() order, so an event's cell index is also its index into
    // setup.initial.
    for (const CellInfo& cell : Cells())
        setup.initial.push_back(cell.initial);
    setup.observer = Observer();
    setup.epilogue = ProgramEnd();
    return setup;
}

const Variant* Lesson::FindVariant(std::string_view name) const
{
    // When names repeat, the first variant in Variants() order wins.
    for (const Variant& variant : Variants())
        if (variant.name == name)
            return &variant;
    return nullptr;
}

const Variant* Lesson::ProgramVariant(std::string_view program) const
{
    for (const Variant& variant : Variants())
        if (!variant.program.empty() && variant.program == program)
            return &variant;
    return nullptr;
}

std::vector<std::string_view> Lesson::ThreadNames() const
{
    std::vector<std::string_view> names;
    for (const ThreadInfo& thread : Threads())
        names.push_back(thread.name);
    return names;
}

std::string Lesson::Called(ThreadId thread, bool beginsSentence) const
{
    // Precondition: thread is an index into Threads().
    const ThreadInfo& info = Threads()[thread];
    std::string called =
        info.called.empty() ? "the " + std::string(info.name) : std::string(info.called);
    if (beginsSentence && !called.empty())
        called[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(called[0])));
    return called;
}

const std::string& Lesson::CellName(int cell) const
{
    return Cells()[static_cast<std::size_t>(cell)].name;
}

std::string Lesson::ValueText(int cell, std::uint32_t value) const
{
    // A signed cell reinterprets the same 32 bits: 0xFFFFFFFF prints as "-1" there and as
    // "4294967295" in an unsigned cell.
    if (Cells()[static_cast<std::size_t>(cell)].isSigned)
        return std::to_string(static_cast<std::int32_t>(value));
    return std::to_string(value);
}

std::string Lesson::StepDone(const Outcome& traced, const Event& event) const
{
    switch (event.kind) {
    case Event::Read:
        return "reads " + CellName(event.index) + " = " + ValueText(event.index, event.value);
    case Event::Write:
        return "writes " + ValueText(event.index, event.value) + " to " + CellName(event.index);
    case Event::Insert:
        // An insertion that IsLineEnd judges the end of a line is told without its text; any other
        // insertion is quoted.
        return IsLineEnd(traced, event) ? "ends its line"
                                        : "prints " + Quoted(InsertedText(traced, event));
    case Event::Lock:
        return "takes " + LockName(event.index);
    case Event::Wait:
        return "waits on " + ConditionName(event.index);
    case Event::Notify:
        return "notifies " + ConditionName(event.index);
    }
    // Reached only for an event kind that has no case above; such a step reads as an empty string.
    return {};
}

std::string Lesson::Holds(const Outcome& now, ThreadId thread, const NextStep& next) const
{
    // Two reads at most: the Write branch can name both, while the other branches use only the
    // newest.
    const auto reads = LastReads(now, thread, 2);
    const auto read = [&](const Event& event) {
        return ValueText(event.index, event.value) + " from " + CellName(event.index);
    };
    std::string holds;
    // The branches are tried in this order, so an asleep thread is told as asleep whatever its
    // next kind, and a Wait that is next but not asleep means the thread was notified.
    if (next.asleep) {
        holds = "asleep on " + ConditionName(next.index) + ", until another notifies it";
    } else if (next.kind == Event::Wait) {
        holds = "notified, will go on from its wait";
    } else if (next.kind == Event::Write && !reads.empty()) {
        holds = "holds";
        // reads is newest first, so walking it backwards names the older read first: reads [6] = 8
        // then [7] = 3 and a next write of 16 to [6] give "holds 8 from [6] and 3 from [7], will
        // write 16 to [6]".
        for (auto at = reads.rbegin(); at != reads.rend(); ++at)
            holds += (at == reads.rbegin() ? " " : " and ") + read(**at);
        holds +=
            ", will write " + ValueText(next.index, next.value) + " to " + CellName(next.index);
    } else if (next.kind == Event::Insert && !reads.empty() && next.text != " " &&
               next.text != "\n") {
        holds = "read " + read(*reads.front()) + ", will print it";
    } else if (next.kind == Event::Read && !reads.empty()) {
        holds = "read " + read(*reads.front()) + ", will read " + CellName(next.index) +
            std::string(Words().readsAgain);
    } else if (next.kind == Event::Read) {
        holds = "will read " + CellName(next.index);
    } else if (next.kind == Event::Write) {
        holds = "will write " + ValueText(next.index, next.value) + " to " + CellName(next.index);
    } else if (next.kind == Event::Lock) {
        holds = "will take " + LockName(next.index);
    } else if (next.kind == Event::Notify) {
        holds = "will notify " + ConditionName(next.index);
    } else {
        holds = next.text == "\n" ? "will end its line" : "will print \"" + next.text + "\"";
    }
    // A negative next.lock means the step waits for no lock; otherwise the lock's holder is
    // appended after whichever branch's sentence was chosen.
    if (next.lock >= 0)
        holds += "; waits for " + LockName(next.lock) + ", which " + Called(next.holder) + " holds";
    return holds;
}

std::string Lesson::WorkersOf(const Variant& variant, bool beginsSentence) const
{
    if (!variant.program.empty())
        return std::string(variant.program) + "'s workers";
    return (beginsSentence ? "The workers with " : "the workers with ") +
        std::string(variant.title);
}

std::string Lesson::NotAVariant(std::string_view name) const
{
    std::string names;
    // Names are joined in Variants() order, with ", " between them and nothing before the first.
    for (const Variant& variant : Variants())
        names += (names.empty() ? "" : ", ") + std::string(variant.name);
    return std::string(name) + " is not " + std::string(Words().variant) + "; " +
        std::string(Words().variants) + " are " + names;
}

std::optional<int> Lesson::KindNamed(std::string_view picture) const
{
    // Returns the index of the first kind whose picture matches, the same index that Kind() and
    // Kinds() use.
    for (std::size_t kind = 0; kind < Kinds().size(); ++kind)
        if (Kinds()[kind].picture == picture)
            return static_cast<int>(kind);
    return std::nullopt;
}

std::string Lesson::ChallengeList() const
{
    std::string names;
    for (const int kind : ChallengeOrder())
        names += (names.empty() ? "" : ", ") + Kind(kind).picture;
    return names;
}

std::string Lesson::NotAChallenge(std::string_view name) const
{
    return std::string(name) + " is no challenge of the " + std::string(Name()) +
        " lesson; its challenges are " + ChallengeList();
}

std::string Lesson::ProgramList(std::string_view last) const
{
    // The reference comes first and is left out below by address, not by name, so another variant
    // that names the same program is still listed.
    std::vector<std::string_view> programs{Reference().program};
    for (const Variant& variant : Variants())
        if (!variant.program.empty() && &variant != &Reference())
            programs.push_back(variant.program);
    std::string text;
    // Only the last separator is `last`: programs a, b and c with " or " give "a, b or c", and a
    // lone program gets no separator.
    for (std::size_t i = 0; i < programs.size(); ++i)
        text += std::string(i == 0                         ? ""
                                : i + 1 == programs.size() ? last
                                                           : ", ") +
            std::string(programs[i]);
    return text;
}

const SourceCode& Lesson::Code() const
{
    // The source is built on the first call and kept in the mutable code_, so later calls, even on
    // a const lesson, return the same object.
    if (!code_)
        code_ = std::make_unique<SourceCode>(Sources());
    return *code_;
}

std::string TellDamage(const Lesson& lesson, const Outcome& traced,
                       const std::vector<Cause>& causes, int damage, std::string_view shown)
{
    const Cause* cause = CauseOf(causes, damage);
    std::string told = lesson.Kind(damage).name + ": ";
    // With a cause found, the kind's name leads the lesson's own sentence; without one, the shared
    // noSingleCause words are finished by `shown` and a full stop, as in "...so none is told.".
    if (cause != nullptr)
        return told + lesson.TellCause(traced, *cause);
    told += lesson.Words().noSingleCause;
    told += shown;
    return told + ".";
}

std::string VerdictText(const Lesson& lesson, const Verdict& verdict)
{
    // A locked verdict and a malformed one are told before any kind is looked at.
    if (verdict.locked)
        return std::string(lesson.Words().asReference);
    if (!verdict.wellFormed)
        return "not an output of these workers";
    std::string certain;
    std::string possible;
    for (std::size_t kind = 0; kind < lesson.Kinds().size(); ++kind) {
        if (!verdict.certain.Has(kind) && !verdict.possible.Has(kind))
            continue;
        // A kind that is both certain and possible is listed once, under certain.
        std::string& into = verdict.certain.Has(kind) ? certain : possible;
        if (!into.empty())
            into += "; ";
        into += lesson.Kinds()[kind].name;
        if (const std::string& why = verdict.why[kind]; !why.empty())
            into += " (" + why + ")";
    }
    std::string text;
    if (!certain.empty())
        text += "certain: " + certain;
    if (!possible.empty())
        text += std::string(text.empty() ? "" : "; ") + "possible: " + possible;
    // The text stays empty only when no kind is certain or possible; the verdict's forbidden
    // reason then follows "not " and the reference words.
    return text.empty()
        ? "not " + std::string(lesson.Words().asReference) + ": " + verdict.forbidden
        : text;
}

CausedRun TraceCauses(const Lesson& lesson, const Variant& variant, const Schedule& schedule)
{
    CausedRun run;
    Execution execution(lesson.SetupOf(variant));
    RunOptions options;
    options.trace = true;
    // options.trace makes the execution record each step, and the trace must be complete before
    // FindCauses reads the causes out of run.traced.
    execution.Run(schedule, options, run.traced);
    run.causes = lesson.FindCauses(variant, run.traced);
    return run;
}

}  // namespace racelab
