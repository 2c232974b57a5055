/*
 * Implements the shared part of a lesson whose variants are explored across every schedule. Every
 * explores a variant once and caches its EverySchedule. Known derives from all those runs the
 * tables used for reading a learner's copy, and ReferenceOutputs gathers the outputs of the
 * reference. FindActions splits a traced run into actions: each line a thread prints becomes one
 * action, and every other event becomes an action of its own. Together and Part then put those
 * actions into words. The caches are filled lazily under mutex_, so the const methods can share
 * them.
 */
#include "lessons/explored_lesson.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "causes/words.h"
#include "reading/text_encoding.h"

namespace racelab {

namespace {

// The actions of an explored lesson: a printed line, and any other step.
enum ActionKind : int { kLine = 0, kStep = 1 };

// Outputs end lines with "\r\n": OutputLines splits on it, and ReadOutput puts it back after every
// line it keeps.
constexpr std::string_view kLineEnd = "\r\n";

// The output's lines, without their line ends; a last line without one
// counts as well.
std::vector<std::string> OutputLines(std::string_view output)
{
    std::vector<std::string> lines;
    // Example: "a\r\n\r\nb" gives "a", "" and "b"; "a\r\n" gives only "a", since start then passes
    // the end; an empty output gives no lines.
    for (std::size_t start = 0; start < output.size();) {
        std::size_t end = output.find(kLineEnd, start);
        if (end == std::string_view::npos)
            end = output.size();
        lines.emplace_back(output.substr(start, end - start));
        start = end + kLineEnd.size();
    }
    return lines;
}

// Drops spaces and tabs wherever they stand, so "x = 1" and "x=1" both give "x=1"; this is the key
// of byLetters.
std::string WithoutBlanks(std::string_view line)
{
    std::string kept;
    for (const char c : line)
        if (c != ' ' && c != '\t')
            kept += c;
    return kept;
}

std::string Trimmed(std::string_view line)
{
    // A line of blanks only comes back empty, which the callers use to treat it as no text.
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = line.find_last_not_of(" \t");
    return std::string(line.substr(first, last - first + 1));
}

// Example: Plural(1, "line", "lines") is "1 line"; Plural(3, ...) is "3 lines".
std::string Plural(std::size_t n, const char* one, const char* more)
{
    return std::to_string(n) + " " + (n == 1 ? one : more);
}

}  // namespace

// Built once by Known from the ends of every variant, and then only read.
struct ExploredLesson::KnownLines {
    // Every line that some run of some variant prints, exactly as printed.
    std::set<std::string> exact;
    // Each known line by its text without blanks; empty where two differ
    // only in their blanks.
    std::map<std::string, std::string> byLetters;
    // The first lines of every output, and every run of lines that an
    // output begins with, each line ended by "\n".
    std::set<std::string> firsts;
    std::set<std::string> beginnings;
    // The line count of the longest output of any variant.
    std::size_t mostLines = 0;
    // The first word of each line that begins with a letter: what a line
    // of a thread's own begins with, not the rest of one that another broke
    // into.
    std::set<std::string> openings;
};

ExploredLesson::ExploredLesson() = default;
ExploredLesson::~ExploredLesson() = default;

// --- exploring ----------------------------------------------------------

const EverySchedule& ExploredLesson::Every(const Variant& variant) const
{
    const auto variants = Variants();
    // The index comes from the variant's position in the Variants() span, so the variant must be
    // an element of that span itself, not a copy.
    const auto index = static_cast<std::size_t>(&variant - variants.data());
    std::lock_guard lock(mutex_);
    if (every_.size() < variants.size())
        every_.resize(variants.size());
    // Exploring under the lock makes concurrent callers wait for one exploration instead of
    // running it twice.
    if (every_[index] == nullptr)
        every_[index] = std::make_unique<EverySchedule>(ExploreEverySchedule(SetupOf(variant)));
    return *every_[index];
}

const ExploredLesson::KnownLines& ExploredLesson::Known() const
{
    {
        std::lock_guard lock(mutex_);
        if (known_ != nullptr)
            return *known_;
    }
    // Built outside the lock because Every locks mutex_ itself, and std::mutex is not recursive.
    // Two threads may build it at the same time; the first one stored is kept.
    auto known = std::make_unique<KnownLines>();
    for (const Variant& variant : Variants())
        for (const RunEnd& end : Every(variant).ends) {
            std::string beginning;
            std::vector<std::string> lines = OutputLines(end.output);
            known->mostLines = std::max(known->mostLines, lines.size());
            for (std::string& line : lines) {
                // beginning is empty only before an output's first line, since even an empty line
                // adds "\n". Example: output "A\r\nB" adds A to firsts, and "A\n" and "A\nB\n" to
                // beginnings.
                if (beginning.empty())
                    known->firsts.insert(line);
                beginning += line + "\n";
                known->beginnings.insert(beginning);
                known->exact.insert(std::move(line));
            }
        }
    for (const std::string& line : known->exact) {
        // When two known lines differ only in blanks, such as "x = 1" and "x=1", their key is
        // cleared, so reading a copy never has to pick between them.
        const auto [at, added] = known->byLetters.try_emplace(WithoutBlanks(line), line);
        if (!added && at->second != line)
            at->second.clear();
        // The opening is the text up to the first space, or the whole line when it has none.
        if (!line.empty() && std::isalpha(static_cast<unsigned char>(line.front())) != 0)
            known->openings.insert(line.substr(0, line.find(' ')));
    }
    std::lock_guard lock(mutex_);
    if (known_ == nullptr)
        known_ = std::move(known);
    return *known_;
}

const std::set<std::string>* ExploredLesson::ReferenceOutputs() const
{
    const EverySchedule& every = Every(Reference());
    std::lock_guard lock(mutex_);
    // Filled once from the reference's ends; the set drops outputs that several schedules share.
    if (referenceOutputs_ == nullptr) {
        referenceOutputs_ = std::make_unique<std::set<std::string>>();
        for (const RunEnd& end : every.ends)
            referenceOutputs_->insert(end.output);
    }
    return referenceOutputs_.get();
}

// --- telling a run ------------------------------------------------------

std::vector<Action> ExploredLesson::FindActions(const Outcome& traced) const
{
    std::vector<Action> actions;
    // Lines and steps are numbered per thread, each with its own count. openLine holds the index
    // of the line action a thread is still printing, or -1 when it has none open.
    std::array<int, kMaxThreads> lines{};
    std::array<int, kMaxThreads> steps{};
    std::array<std::int32_t, kMaxThreads> openLine;
    openLine.fill(-1);
    for (std::size_t i = 0; i < traced.events.size(); ++i) {
        const Event& event = traced.events[i];
        if (event.kind != Event::Insert) {
            // Any event other than an insertion is an action of its own, holding just that event.
            actions.push_back({kStep, event.thread, steps[event.thread]++, {i}});
            continue;
        }
        std::int32_t& open = openLine[event.thread];
        // An insertion joins its thread's open line even if other threads' events came in between;
        // only its first insertion opens a new line action.
        if (open < 0) {
            open = static_cast<std::int32_t>(actions.size());
            actions.push_back({kLine, event.thread, lines[event.thread]++, {}});
        }
        actions[static_cast<std::size_t>(open)].steps.push_back(i);
        // A line end closes the action, so the thread's next insertion starts a new line.
        if (IsLineEnd(traced, event))
            open = -1;
    }
    return actions;
}

bool ExploredLesson::TellsTogether(int kind) const
{
    // Only single steps are told together; printed lines are told piece by piece through Part.
    return kind == kStep;
}

namespace {

// What a lock held from a step or left after it adds to its words.
struct LockWords {
    std::string before;  // "takes the lock, "
    std::string after;   // ", and leaves the lock"
};

// A Lock event's own taking and a Wait event's own leaving are not added to the words here.
LockWords LocksOf(const Lesson& lesson, const Event& event)
{
    LockWords words;
    for (int lock = 0; lock < kMaxLocks; ++lock) {
        // Lock number n is bit n of the masks; for example, lock 2 is the bit 4.
        const unsigned bit = 1u << static_cast<unsigned>(lock);
        if ((event.locksTaken & bit) != 0 && event.kind != Event::Lock)
            words.before += "takes " + lesson.LockName(lock) + ", ";
        if ((event.locksLeft & bit) != 0 && event.kind != Event::Wait)
            words.after += ", and leaves " + lesson.LockName(lock);
    }
    return words;
}

}  // namespace

std::string ExploredLesson::Together(const Outcome& traced,
                                     const std::vector<const Action*>& actions, bool label) const
{
    // A picture's label leaves the locks to the bar that shows them held.
    std::vector<std::string> said;
    for (const Action* action : actions) {
        // Only the first event of each action is told; for a step action it is its only event.
        const Event& event = traced.events[action->steps.front()];
        const LockWords locks = label ? LockWords{} : LocksOf(*this, event);
        said.push_back(locks.before + StepDone(traced, event) + locks.after);
    }
    return Joined(said, "; ");
}

// A line action is told only through its events whose indexes fall between first and last,
// inclusive; a step action is always told whole.
std::string ExploredLesson::Part(const Outcome& traced, const Action& action, std::size_t first,
                                 std::size_t last, bool label) const
{
    if (action.kind == kStep)
        return Together(traced, {&action}, label);
    std::string text;
    std::string before;
    std::string after;
    bool begins = false;
    bool ends = false;
    for (const std::size_t step : action.steps) {
        if (step < first || step > last)
            continue;
        const Event& event = traced.events[step];
        const LockWords locks = label ? LockWords{} : LocksOf(*this, event);
        before += locks.before;
        after += locks.after;
        // begins becomes true only when the range holds the line's first insertion, which decides
        // between "prints" and "goes on printing".
        begins = begins || step == action.steps.front();
        if (IsLineEnd(traced, event))
            ends = true;
        else
            text += InsertedText(traced, event);
    }
    // Example: a range holding the first insertion but not the line end tells "prints" with the
    // quoted text and "(the line is not done)"; a range holding only the line end tells "ends its
    // line".
    std::string said = before + (begins ? "prints " : "goes on printing ");
    if (text.empty())
        said = before + "ends its line";
    else
        said += Quoted(text) + (ends ? " and the line end" : " (the line is not done)");
    return said + after;
}

std::string ExploredLesson::Afterwards(const Outcome& traced) const
{
    std::vector<std::string> cells;
    for (std::size_t cell = 0; cell < traced.values.size(); ++cell)
        cells.push_back(CellName(static_cast<int>(cell)) + " = " +
                        ValueText(static_cast<int>(cell), traced.values[cell]));
    // The lesson's word for the cells at the end opens a sentence here, so its first letter is
    // made upper case.
    std::string said(Words().cellsAtEnd);
    if (!said.empty())
        said[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(said[0])));
    return "  " + said + ": " + Joined(cells, ", ") + ".\n";
}

// --- printed texts ------------------------------------------------------

std::optional<std::string> ExploredLesson::Printed(std::string_view line) const
{
    const KnownLines& known = Known();
    // Tried in order: the exact line; then nothing for a line of blanks; then the unique known
    // line with the same letters.
    if (known.exact.count(std::string(line)) != 0)
        return std::string(line);
    if (Trimmed(line).empty())
        return std::nullopt;
    const auto at = known.byLetters.find(WithoutBlanks(line));
    if (at == known.byLetters.end() || at->second.empty())
        return std::nullopt;
    return at->second;
}

bool ExploredLesson::IsOwnLine(std::string_view line) const
{
    return Printed(line).has_value();
}

bool ExploredLesson::IsWholeLine(std::string_view line) const
{
    return IsOwnLine(line);
}

bool ExploredLesson::OpensLine(std::string_view line) const
{
    const std::set<std::string>& openings = Known().openings;
    // A line opens a thread's own line when it begins, ignoring blanks, with any opening word seen
    // in the runs.
    return std::any_of(openings.begin(), openings.end(), [line](const std::string& opening) {
        return BeginsWithoutBlanks(line, opening);
    });
}

bool ExploredLesson::MayHoldRuns(std::string_view text) const
{
    const std::string_view held = Words().printsSuchAs;
    // Takes the first word of printsSuchAs, up to the first space or colon, or the whole text when
    // it has neither. Only Words is used, so nothing has to be explored first.
    return text.find(held.substr(0, held.find_first_of(" :"))) != std::string_view::npos;
}

bool ExploredLesson::BeginsAnotherRun(const std::vector<std::string>& run,
                                      std::string_view line) const
{
    const KnownLines& known = Known();
    const auto printed = Printed(line);
    // Only a line that some output begins with can begin another run.
    if (!printed || known.firsts.count(*printed) == 0)
        return false;
    // No output goes on after as many lines as the longest has.
    if (run.size() >= known.mostLines)
        return true;
    std::string beginning;
    for (const std::string& before : run)
        beginning += Printed(before).value_or(before) + "\n";
    // Example: the only output is "A\nB". With the run {A} and the line A, "A\nA\n" begins no
    // output, so A begins another run. With an empty run, "A\n" does begin one, so it does not.
    return known.beginnings.count(beginning + *printed + "\n") == 0;
}

Reading ExploredLesson::ReadOutput(std::string_view bytes) const
{
    CopyRead copy = ReadCopy(bytes);
    Reading& reading = copy.reading;
    // A copy that did not read as text is returned as it was read.
    if (reading.kind != Reading::Kind::Text)
        return reading;
    const DecodedText& decoded = copy.decoded;
    const TextLines& read = copy.read;

    // Each line as the program printed it, where some run prints it: as it
    // stands, or with its blanks given back.
    const KnownLines& known = Known();
    std::vector<std::optional<std::string>> printed;
    std::size_t blanksGivenBack = 0;
    // Each line ends up as a known line as it stands, as a known line with its blanks given back
    // (if it holds text and its letters match exactly one known line), or as unknown.
    for (const std::string& line : read.lines) {
        const std::string trimmed = Trimmed(line);
        if (known.exact.count(line) != 0) {
            printed.emplace_back(line);
        } else if (const auto at = known.byLetters.find(WithoutBlanks(line));
                   !trimmed.empty() && at != known.byLetters.end() && !at->second.empty()) {
            printed.emplace_back(at->second);
            ++blanksGivenBack;
        } else {
            printed.emplace_back();
        }
    }
    // An empty line that some run prints does not begin or end an output:
    // the blank lines around a copy are no part of it.
    const auto holdsText = [](const auto& line) { return line.has_value() && !line->empty(); };
    // The output runs from the first to the last known line that holds text; base() turns the
    // reverse find into the position one past that last line.
    const auto first = std::find_if(printed.begin(), printed.end(), holdsText);
    if (first == printed.end()) {
        reading.kind = Reading::Kind::NoOutput;
        return reading;
    }
    const auto last = std::find_if(printed.rbegin(), printed.rend(), holdsText).base();

    ReadText text;
    std::size_t unknown = 0;
    for (auto line = first; line != last; ++line) {
        if (line->has_value()) {
            text.text += **line + std::string(kLineEnd);
        } else {
            // An unknown line inside the output is kept as it was read and counted, not dropped.
            text.text += read.lines[static_cast<std::size_t>(line - printed.begin())] +
                std::string(kLineEnd);
            ++unknown;
        }
    }
    if (!decoded.change.empty())
        text.changes.push_back(decoded.change);
    const auto above = static_cast<std::size_t>(first - printed.begin());
    const auto below = static_cast<std::size_t>(printed.end() - last);
    if (above > 0)
        text.changes.push_back("dropped " + Plural(above, "line", "lines") + " above the output");
    if (below > 0)
        text.changes.push_back("dropped " + Plural(below, "line", "lines") + " after it");
    if (blanksGivenBack > 0)
        text.changes.push_back("gave back the blanks of " +
                               Plural(blanksGivenBack, "line", "lines"));
    // Every kept line gets a line end, so a last read line without one is noted as changed, unless
    // lines were dropped after it.
    if (below == 0 && !read.lastEnded)
        text.changes.push_back("gave the last line its line end");
    // Unknown lines do not reject the copy; the reason travels with the single candidate, together
    // with the changes made so far.
    if (unknown > 0) {
        reading.reason = Plural(unknown, "line", "lines") + " between the output's lines " +
            (unknown == 1 ? "is" : "are") + " no line that the threads print";
        reading.reasonChanges = text.changes;
    }
    reading.candidates.push_back(std::move(text));
    return reading;
}

TextSearchResult ExploredLesson::FindSchedule(const Variant& variant, const std::string& text) const
{
    const EverySchedule& every = Every(variant);
    TextSearchResult found;
    found.states = every.states;
    const auto ends = every.Printing(text);
    // No run printing the text proves it impossible only when the exploration was complete.
    if (ends.empty()) {
        found.impossible = every.complete;
        return found;
    }
    // Among the runs that print the text, the one with the fewest preemptions gives the schedule.
    const RunEnd* best =
        *std::min_element(ends.begin(), ends.end(),
                          [](const RunEnd* a, const RunEnd* b) { return a->fewest < b->fewest; });
    found.schedule = ScheduleOf(SetupOf(variant), best->choices);
    found.fewestProven = every.complete;
    found.fewestAtLeast = static_cast<int>(best->fewest);
    return found;
}

Verdict ExploredLesson::Judge(const std::string& output) const
{
    Verdict verdict;
    // locked holds when the reference program itself prints the output.
    verdict.locked = !Every(Reference()).Printing(output).empty();
    std::vector<const RunEnd*> printing;
    for (const Variant& variant : Variants())
        for (const RunEnd* end : Every(variant).Printing(output))
            printing.push_back(end);
    // A text that no variant prints is not well formed, and no kinds are judged for it.
    if (printing.empty()) {
        verdict.wellFormed = false;
        return verdict;
    }
    // A kind that every printing run shows is added as true, one that only some show is added as
    // false, and one that none show is left out.
    for (std::size_t kind = 0; kind < Kinds().size(); ++kind) {
        const auto shows = [kind](const RunEnd* end) { return end->damage.Has(kind); };
        if (std::all_of(printing.begin(), printing.end(), shows))
            verdict.Add(true, kind, "every run that prints it shows it");
        else if (std::any_of(printing.begin(), printing.end(), shows))
            verdict.Add(false, kind, "some runs that print it show it");
    }
    if (!verdict.locked)
        verdict.forbidden = WhyReferenceForbids(output).value_or("");
    return verdict;
}

std::optional<std::string> ExploredLesson::WhyReferenceForbids(std::string_view text) const
{
    const EverySchedule& every = Every(Reference());
    if (!every.Printing(std::string(text)).empty())
        return std::nullopt;
    // The first line where the text leaves every output of the reference.
    const std::vector<std::string> lines = OutputLines(text);
    std::vector<std::vector<std::string>> outputs;
    for (const RunEnd& end : every.ends)
        outputs.push_back(OutputLines(end.output));
    std::size_t agree = 0;
    for (const auto& output : outputs) {
        std::size_t same = 0;
        while (same < lines.size() && same < output.size() && lines[same] == output[same])
            ++same;
        agree = std::max(agree, same);
    }
    const std::string program(Reference().program);
    if (agree < lines.size())
        return "no run of " + program + " prints " + Quoted(lines[agree]) + " as line " +
            std::to_string(agree + 1) + (agree > 0 ? ", after the lines before it" : "");
    // Here every line of the text matched some reference output, yet the reference did not print
    // this text, so its outputs go on past it.
    return "every run of " + program + " prints more after line " + std::to_string(agree);
}

std::string ExploredLesson::MarkedLines(const std::string& output) const
{
    std::string text;
    for (const std::string& line : OutputLines(output)) {
        const std::string mark = MarkLine(line);
        // Each line is indented; an empty line is shown as "(empty line)", and a line that
        // MarkLine marks gets its mark after an arrow.
        text += "    " + (line.empty() ? std::string("(empty line)") : line) +
            (mark.empty() ? "" : "    <- " + mark) + "\n";
    }
    return text;
}

}  // namespace racelab
