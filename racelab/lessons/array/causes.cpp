#include "lessons/array/causes.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "array_steps.h"
#include "lessons/array/values.h"
#include "printed_lines.h"
#include "step_layout.h"

namespace racelab::array_lesson {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

using prefixes::kMultiplied;
using prefixes::kSorted;
using prefixes::kUnsorted;

// The run's trace, with the sort worker's steps sorted into what its code
// does: the unsorted line, ten passes of the selection sort, the sorted
// line, in the fixed order that arraydemo/step_layout.h counts.
class Trace {
public:
    explicit Trace(const Outcome& traced) : traced_(traced), values_(TraceValues(traced))
    {
        for (std::size_t i = 0; i < Events().size(); ++i)
            (Events()[i].thread == kSort ? sort_ : multiply_).push_back(i);
        complete_ = sort_.size() == static_cast<std::size_t>(steps::kSort);
        if (!complete_)
            return;
        std::size_t at = steps::kPrintArray;
        for (std::size_t j = 0; j < kArraySize; ++j) {
            Pass& pass = passes_[j];
            // Its comparison reads, then the swap's two reads and two writes.
            const auto comparisons =
                static_cast<std::size_t>(steps::SortPass(static_cast<int>(j)) - 4);
            pass.comparisons.assign(sort_.begin() + static_cast<std::ptrdiff_t>(at),
                                    sort_.begin() + static_cast<std::ptrdiff_t>(at + comparisons));
            at += comparisons;
            pass.readIndex = sort_[at];
            pass.readMin = sort_[at + 1];
            pass.writeIndex = sort_[at + 2];
            pass.writeMin = sort_[at + 3];
            at += 4;
        }
        for (std::size_t k = 0; k < kArraySize; ++k) {
            const auto read = static_cast<std::size_t>(steps::PrintRead(static_cast<int>(k)));
            unsortedReads_[k] = sort_[read];
            sortedReads_[k] = sort_[steps::kSortedLine + read];
        }
    }

    struct Pass {
        std::vector<std::size_t> comparisons;
        std::size_t readIndex = kNone;  // the swap's read of [j]
        std::size_t readMin = kNone;    // and of the smallest it found
        std::size_t writeIndex = kNone;
        std::size_t writeMin = kNone;
    };

    bool Complete() const { return complete_; }
    // Where each step's value came from.
    const Provenance& Values() const { return values_; }
    const std::vector<Instance>& Instances() const { return values_.instances; }
    // The instance step i read or wrote.
    std::int16_t InstanceAt(std::size_t i) const { return values_.instance[i]; }
    // The instance a write at step i overwrote.
    std::int16_t OverwrittenAt(std::size_t i) const { return values_.overwritten[i]; }
    const std::vector<Event>& Events() const { return traced_.events; }
    const Event& At(std::size_t i) const { return traced_.events[i]; }
    const Pass& PassFor(std::size_t j) const { return passes_[j]; }
    std::size_t UnsortedRead(std::size_t k) const { return unsortedReads_[k]; }
    std::size_t SortedRead(std::size_t k) const { return sortedReads_[k]; }
    const std::vector<std::size_t>& Steps(Worker worker) const
    {
        return worker == kSort ? sort_ : multiply_;
    }

    std::string_view Text(std::size_t i) const
    {
        const Event& event = At(i);
        return std::string_view(traced_.output)
            .substr(event.textBegin, event.textEnd - event.textBegin);
    }

    // The insertion of a line's prefix, or kNone.
    std::size_t Begins(std::string_view prefix) const
    {
        for (std::size_t i = 0; i < Events().size(); ++i)
            if (At(i).kind == Event::Insert && Text(i) == prefix)
                return i;
        return kNone;
    }

    std::vector<std::size_t> WritesBetween(Worker worker, int cell, std::size_t after,
                                           std::size_t before) const
    {
        return array_lesson::WritesBetween(traced_, worker, cell, after, before);
    }

    // The last step of the worker before `before` that reads the element.
    std::size_t LastRead(Worker worker, int cell, std::size_t before) const
    {
        for (std::size_t i = before; i-- > 0;)
            if (At(i).thread == worker && At(i).kind == Event::Read && At(i).index == cell)
                return i;
        return kNone;
    }

    // The last write that overwrote the instance.
    std::size_t Destroyed(std::int16_t instance) const
    {
        for (std::size_t i = Events().size(); i-- > 0;)
            if (At(i).kind == Event::Write && values_.overwritten[i] == instance)
                return i;
        return kNone;
    }

private:
    const Outcome& traced_;
    Provenance values_;
    std::vector<std::size_t> sort_;
    std::vector<std::size_t> multiply_;
    bool complete_ = false;
    std::array<Pass, kArraySize> passes_;
    std::array<std::size_t, kArraySize> unsortedReads_{};
    std::array<std::size_t, kArraySize> sortedReads_{};
};

// What each of a cause's steps did, as Mechanism says.
std::vector<Role> RolesOf(Mechanism mechanism, std::size_t steps)
{
    switch (mechanism) {
    case Mechanism::LineBetweenLines:
        return {Role::SortFirstLineBegins, Role::MultiplyLineBegins, Role::SortSecondLineBegins};
    case Mechanism::LineInsideLine:
        return {Role::LineBegins, Role::LineBeginsInside, Role::FirstLineEnds};
    case Mechanism::PrintedDuringDoublings:
        return {Role::PrintedDoubled, Role::DoublingThatMadeIt, Role::PrintedBeforeDoublingsDone};
    case Mechanism::DoubledAfterPlaced:
        return {Role::Placed, Role::DoubledAfter, Role::DoubledAfter, Role::Printed,
                Role::PrintedNextSmaller};
    case Mechanism::ChangedAfterCompared:
        return {Role::ComparedRejected,  Role::ComparedKept, Role::DoubledAfter,
                Role::DoubledAfter,      Role::Placed,       Role::Printed,
                Role::PrintedNextSmaller};
    case Mechanism::DoubledDuringPass: {
        std::vector<Role> roles(steps >= 5 ? steps - 5 : 0, Role::ReadByPass);
        for (const Role role : {Role::DoubledAfter, Role::DoubledAfter, Role::Placed, Role::Printed,
                                Role::PrintedNextSmaller})
            roles.push_back(role);
        return roles;
    }
    case Mechanism::LostUpdate:
        return {Role::StaleRead, Role::WrittenMeanwhile, Role::WrittenMeanwhile,
                Role::OverwritingWrite};
    }
    return {};
}

Cause MakeCause(Damage damage, Mechanism mechanism, std::vector<std::size_t> steps)
{
    Cause cause;
    cause.damage = Id(damage);
    cause.mechanism = Id(mechanism);
    for (const Role role : RolesOf(mechanism, steps.size()))
        cause.roles.push_back(Id(role));
    cause.steps = std::move(steps);
    return cause;
}

std::optional<Cause> LinesOutOfOrder(const Trace& trace)
{
    const std::size_t unsorted = trace.Begins(kUnsorted);
    const std::size_t multiplied = trace.Begins(kMultiplied);
    const std::size_t sorted = trace.Begins(kSorted);
    if (!OutsideLockedOrder(unsorted, multiplied, sorted))
        return std::nullopt;
    return MakeCause(Damage::LineOrder, Mechanism::LineBetweenLines,
                     {unsorted, multiplied, sorted});
}

std::optional<Cause> LinesMixed(const Trace& trace)
{
    std::array<std::size_t, 2> open{kNone, kNone};
    for (std::size_t i = 0; i < trace.Events().size(); ++i) {
        const Event& event = trace.At(i);
        if (event.kind != Event::Insert)
            continue;
        const std::size_t w = event.thread;
        const std::string_view text = trace.Text(i);
        if (text == printed::kLineEnd) {
            open[w] = kNone;
        } else if (text == kUnsorted || text == kSorted || text == kMultiplied) {
            open[w] = i;
            const std::size_t other = open[1 - w];
            if (other == kNone)
                continue;
            std::size_t end = other;
            while (end < trace.Events().size() &&
                   !(trace.At(end).thread == trace.At(other).thread &&
                     trace.At(end).kind == Event::Insert && trace.Text(end) == printed::kLineEnd))
                ++end;
            return MakeCause(Damage::MixedLines, Mechanism::LineInsideLine, {other, i, end});
        }
    }
    return std::nullopt;
}

std::optional<Cause> PrintedDuringDoublings(const Trace& trace, const Outcome& traced)
{
    std::size_t doubled = kNone;
    std::size_t early = kNone;
    for (std::size_t k = 0; k < kArraySize; ++k) {
        const std::size_t read = trace.UnsortedRead(k);
        if (doubled == kNone &&
            trace.Instances()[static_cast<std::size_t>(trace.InstanceAt(read))].doublings > 0)
            doubled = read;
        if (early == kNone && DoublingsBefore(traced, read) < kDoublings)
            early = read;
    }
    if (doubled == kNone || early == kNone)
        return std::nullopt;
    std::size_t made = kNone;
    for (std::size_t i = 0; i < doubled; ++i)
        if (trace.At(i).kind == Event::Write && trace.InstanceAt(i) == trace.InstanceAt(doubled))
            made = i;
    return MakeCause(Damage::UnsortedDoubled, Mechanism::PrintedDuringDoublings,
                     {doubled, made, early});
}

// The last read by the write's worker, before it, of what the write
// carries: the value it moves, or for a doubling the value it doubles.
std::size_t SourceRead(const Trace& trace, std::size_t write)
{
    const Event& event = trace.At(write);
    const std::int16_t carried = event.thread == kMultiply
        ? trace.Instances()[static_cast<std::size_t>(trace.InstanceAt(write))].parent
        : trace.InstanceAt(write);
    for (std::size_t i = write; i-- > 0;)
        if (trace.At(i).thread == event.thread && trace.At(i).kind == Event::Read &&
            trace.InstanceAt(i) == carried)
            return i;
    return kNone;
}

// A write that overwrote what the other worker had written to the element
// after the writer had read it, or had read what it writes: the lost
// update, with the earlier of those reads and the other worker's writes to
// the element after it (the first and the last).
std::optional<Cause> LostUpdate(const Trace& trace, std::size_t write, Damage damage)
{
    const Event& event = trace.At(write);
    std::array<std::size_t, 2> reads{SourceRead(trace, write),
                                     trace.LastRead(event.thread, event.index, write)};
    std::sort(reads.begin(), reads.end());
    for (const std::size_t read : reads) {
        if (read == kNone)
            continue;
        const auto between = trace.WritesBetween(Other(event.thread), event.index, read, write);
        if (!between.empty())
            return MakeCause(damage, Mechanism::LostUpdate,
                             {read, between.front(), between.back(), write});
    }
    return std::nullopt;
}

// The instance, or the ancestor of it, that stood in an element after step
// `at`, and the element; or -1.
int CellOfLine(const Trace& trace, std::int16_t instance, std::size_t at)
{
    std::array<std::int16_t, kArraySize> cells{};
    for (std::size_t k = 0; k < kArraySize; ++k)
        cells[k] = static_cast<std::int16_t>(k);
    for (std::size_t i = 0; i <= at; ++i)
        if (trace.At(i).kind == Event::Write)
            cells[trace.At(i).index] = trace.InstanceAt(i);
    for (std::int16_t line = instance; line >= 0;
         line = trace.Instances()[static_cast<std::size_t>(line)].parent) {
        for (std::size_t k = 0; k < kArraySize; ++k)
            if (cells[k] == line)
                return static_cast<int>(k);
    }
    return -1;
}

// The first position of the sorted line whose value is printed before a
// smaller one, or -1.
int FirstDescent(const Trace& trace)
{
    for (std::size_t j = 0; j + 1 < kArraySize; ++j)
        if (trace.At(trace.SortedRead(j)).value > trace.At(trace.SortedRead(j + 1)).value)
            return static_cast<int>(j);
    return -1;
}

// The first descent of the sorted line: [cell] printed before the smaller
// [cell + 1], and the steps that each way it may have come about starts
// from.
struct Descent {
    Descent(const Trace& t, const Outcome& o, int at)
        : trace(t), traced(o), cell(at), printed(t.SortedRead(Index())),
          next(t.SortedRead(Index() + 1)), smaller(t.At(next).value), pass(t.PassFor(Index())),
          passEnd(pass.writeMin), placed(PlacedBy(pass, cell))
    {
    }

    std::size_t Index() const { return static_cast<std::size_t>(cell); }

    // The write with which a pass placed its value in `element`.
    std::size_t PlacedBy(const Trace::Pass& p, int element) const
    {
        return trace.At(p.writeMin).index == element ? p.writeMin : p.writeIndex;
    }

    const Trace& trace;
    const Outcome& traced;
    const int cell;
    const std::size_t printed;    // the read that printed [cell]
    const std::size_t next;       // and the one that printed [cell + 1]
    const std::uint32_t smaller;  // the value printed for [cell + 1]
    const Trace::Pass& pass;      // the sort's pass for [cell]
    const std::size_t passEnd;    // its last write
    const std::size_t placed;     // its write of [cell]
};

// What the pass placed was in order; a doubling of it, or a doubling from
// before written over it, made [cell] larger.
std::optional<Cause> ChangedAfterPlaced(const Descent& d)
{
    const auto changes = d.trace.WritesBetween(kMultiply, d.cell, d.placed, d.printed);
    if (changes.empty() || d.trace.At(d.placed).value > d.smaller)
        return std::nullopt;
    if (SourceRead(d.trace, changes.front()) < d.placed)
        return LostUpdate(d.trace, changes.front(), Damage::SortedNotAscending);
    return MakeCause(Damage::SortedNotAscending, Mechanism::DoubledAfterPlaced,
                     {d.placed, changes.front(), changes.back(), d.printed, d.next});
}

// Each doubling that read [cell + 1] before the pass for it placed its value
// there, and wrote over that value after.
std::vector<std::optional<Cause>> NextOverwritten(const Descent& d)
{
    std::vector<std::optional<Cause>> causes;
    const std::size_t nextPlaced = d.PlacedBy(d.trace.PassFor(d.Index() + 1), d.cell + 1);
    for (const std::size_t write : d.trace.WritesBetween(kMultiply, d.cell + 1, nextPlaced, d.next))
        if (SourceRead(d.trace, write) < nextPlaced)
            causes.push_back(LostUpdate(d.trace, write, Damage::SortedNotAscending));
    return causes;
}

// Each lost doubling of the smaller value's line: written over before it
// was printed.
std::vector<std::optional<Cause>> SmallerDoublingsLost(const Descent& d)
{
    std::vector<std::optional<Cause>> causes;
    const std::int16_t smallerInstance = d.trace.InstanceAt(d.next);
    const auto& instances = d.trace.Instances();
    for (std::size_t i = kArraySize; i < instances.size(); ++i) {
        std::int16_t line = instances[i].parent;
        while (line >= 0 && line != smallerInstance)
            line = instances[static_cast<std::size_t>(line)].parent;
        const std::size_t destroyed = d.trace.Destroyed(static_cast<std::int16_t>(i));
        if (line == smallerInstance && destroyed != kNone && destroyed < d.next)
            causes.push_back(LostUpdate(d.trace, destroyed, Damage::SortedNotAscending));
    }
    return causes;
}

// Doublings during the pass, of elements it had read.
std::optional<Cause> DoubledDuringPass(const Descent& d)
{
    std::vector<std::size_t> passReads = d.pass.comparisons;
    passReads.push_back(d.pass.readIndex);
    passReads.push_back(d.pass.readMin);
    std::vector<std::size_t> stale;
    std::vector<std::size_t> doublingsDuring;
    for (int element = d.cell; element < static_cast<int>(kArraySize); ++element) {
        const auto writes = d.trace.WritesBetween(kMultiply, element, passReads.front(), d.passEnd);
        std::size_t read = kNone;
        for (const std::size_t r : passReads)
            if (d.trace.At(r).index == element && (writes.empty() || r < writes.front()))
                read = r;
        if (read == kNone || writes.empty())
            continue;
        stale.push_back(read);
        doublingsDuring.insert(doublingsDuring.end(), writes.begin(), writes.end());
    }
    if (stale.empty())
        return std::nullopt;
    std::sort(stale.begin(), stale.end());
    std::sort(doublingsDuring.begin(), doublingsDuring.end());
    std::vector<std::size_t> steps = stale;
    for (const std::size_t step :
         {doublingsDuring.front(), doublingsDuring.back(), d.placed, d.printed, d.next})
        steps.push_back(step);
    return MakeCause(Damage::SortedNotAscending, Mechanism::DoubledDuringPass, steps);
}

// The element where the smaller one's line stood when the pass was done
// lost its last comparison to another element, and one of the two was
// doubled after they were read: the pass's choice rests on values that no
// longer stood, and it never compared them again.
std::optional<Cause> ChangedAfterCompared(const Descent& d)
{
    const int holder = CellOfLine(d.trace, d.trace.InstanceAt(d.next), d.passEnd);
    const auto& reads = d.pass.comparisons;
    std::size_t pair = kNone;
    for (std::size_t k = 0; holder > d.cell && k + 1 < reads.size(); k += 2)
        if (d.trace.At(reads[k]).index == holder || d.trace.At(reads[k + 1]).index == holder)
            pair = k;
    if (pair == kNone)
        return std::nullopt;
    // A comparison reads element iNext, then element iMin, and keeps iNext
    // only if it is the smaller.
    const bool holderFirst = d.trace.At(reads[pair]).index == holder;
    const bool nextSmaller = d.trace.At(reads[pair]).value < d.trace.At(reads[pair + 1]).value;
    if (holderFirst == nextSmaller)
        return std::nullopt;  // it won there, and was not rejected
    const std::size_t rejected = reads[holderFirst ? pair : pair + 1];
    const std::size_t kept = reads[holderFirst ? pair + 1 : pair];
    std::vector<std::size_t> doublings;
    for (const int element : {holder, static_cast<int>(d.trace.At(kept).index)})
        for (const std::size_t write :
             d.trace.WritesBetween(kMultiply, element, std::min(rejected, kept), d.passEnd))
            doublings.push_back(write);
    if (doublings.empty())
        return std::nullopt;
    std::sort(doublings.begin(), doublings.end());
    return MakeCause(
        Damage::SortedNotAscending, Mechanism::ChangedAfterCompared,
        {rejected, kept, doublings.front(), doublings.back(), d.placed, d.printed, d.next});
}

// What may have put the first descent of the sorted line there, most direct
// first; each still to be checked.
std::vector<Cause> NotAscending(const Trace& trace, const Outcome& traced)
{
    std::vector<Cause> candidates;
    const int cell = FirstDescent(trace);
    if (cell < 0)
        return candidates;
    const Descent descent(trace, traced, cell);
    std::vector<std::optional<Cause>> found{ChangedAfterPlaced(descent)};
    for (const auto& more : {NextOverwritten(descent), SmallerDoublingsLost(descent)})
        found.insert(found.end(), more.begin(), more.end());
    found.push_back(ChangedAfterCompared(descent));
    found.push_back(DoubledDuringPass(descent));
    for (std::optional<Cause>& cause : found) {
        if (!cause)
            continue;
        cause->position = cell;
        candidates.push_back(std::move(*cause));
    }
    return candidates;
}

// The lost update behind each value lost, latest overwrite first, and
// behind each doubling lost; each still to be checked.
std::vector<Cause> Lost(const Trace& trace)
{
    const Provenance& values = trace.Values();
    const auto alive = values.Alive();
    std::vector<Cause> candidates;
    std::vector<std::size_t> destroyers;
    for (std::size_t i = 0; i < values.instances.size(); ++i) {
        if (values.OriginPresent(values.instances[i].origin))
            continue;
        if (const std::size_t destroyed = trace.Destroyed(static_cast<std::int16_t>(i));
            destroyed != kNone)
            destroyers.push_back(destroyed);
    }
    std::sort(destroyers.rbegin(), destroyers.rend());
    for (const std::size_t destroyed : destroyers)
        if (auto cause = LostUpdate(trace, destroyed, Damage::ValueLost))
            candidates.push_back(*cause);
    for (std::size_t i = kArraySize; i < values.instances.size(); ++i) {
        if (alive[i] || !values.OriginPresent(values.instances[i].origin))
            continue;
        if (const std::size_t destroyed = trace.Destroyed(static_cast<std::int16_t>(i));
            destroyed != kNone)
            if (auto cause = LostUpdate(trace, destroyed, Damage::DoublingLost))
                candidates.push_back(*cause);
    }
    return candidates;
}

// Replays the run with the other worker's steps inside a stretch of one
// worker's steps moved out of it, before it or after it: a cause that the
// run's damage rests on is one whose undoing, either way, undoes it.
class Undoing {
public:
    Undoing(const Setup& setup, const Outcome& traced) : execution_(setup)
    {
        for (const Event& event : traced.events)
            workers_.push_back(event.thread);
    }

    // Whether `undone` holds for the run with the other worker's steps
    // between `from` and `to` moved before `from`, or after `to`.
    template <class Holds>
    bool Either(std::size_t from, std::size_t to, const Holds& undone)
    {
        for (const bool before : {true, false}) {
            const auto choices = Moved(from, to, before);
            FollowChoices scheduler(choices);
            RunOptions options;
            options.trace = true;
            execution_.Run(scheduler, options, outcome_);
            if (!outcome_.invalidChoice && !outcome_.stopped && undone(outcome_))
                return true;
        }
        return false;
    }

private:
    std::vector<Worker> Moved(std::size_t from, std::size_t to, bool before) const
    {
        const Worker stays = workers_[from];
        std::vector<Worker> choices(workers_.begin(),
                                    workers_.begin() + static_cast<std::ptrdiff_t>(from));
        std::size_t others = 0;
        for (std::size_t i = from; i <= to; ++i)
            others += workers_[i] == stays ? 0 : 1;
        if (before)
            choices.insert(choices.end(), others, Other(stays));
        for (std::size_t i = from; i <= to; ++i)
            if (workers_[i] == stays)
                choices.push_back(stays);
        if (!before)
            choices.insert(choices.end(), others, Other(stays));
        choices.insert(choices.end(), workers_.begin() + static_cast<std::ptrdiff_t>(to) + 1,
                       workers_.end());
        return choices;
    }

    Execution execution_;
    std::vector<Worker> workers_;
    Outcome outcome_;
};

// The stretch of the writer's steps that a lost update broke into: from
// its read (and the reads of the element right before it) to its write
// (and the writes of the element right after it), since a swap of an
// element with itself reads it twice and writes it twice.
std::pair<std::size_t, std::size_t> Window(const Trace& trace, const Cause& cause)
{
    if (MechanismOf(cause) == Mechanism::DoubledAfterPlaced)
        return {cause.steps[0], cause.steps[4]};
    if (MechanismOf(cause) == Mechanism::ChangedAfterCompared)
        return {std::min(cause.steps[0], cause.steps[1]), cause.steps[4]};
    if (MechanismOf(cause) == Mechanism::DoubledDuringPass) {
        // The whole pass: from its first comparison to its swap.
        const Trace::Pass& pass = trace.PassFor(static_cast<std::size_t>(cause.position));
        return {pass.comparisons.front(), pass.writeMin};
    }
    const std::size_t write = cause.steps[3];
    const Worker writer = trace.At(write).thread;
    const int cell = trace.At(write).index;
    const auto& own = trace.Steps(writer);
    auto at = std::find(own.begin(), own.end(), cause.steps[0]);
    while (at != own.begin() && trace.At(*(at - 1)).kind == Event::Read &&
           trace.At(*(at - 1)).index == cell)
        --at;
    auto end = std::find(own.begin(), own.end(), write);
    while (end + 1 != own.end() && trace.At(*(end + 1)).kind == Event::Write &&
           trace.At(*(end + 1)).index == cell)
        ++end;
    return {*at, *end};
}

// Whether undoing the cause undoes its damage: the descent at its position,
// the lost value, or the lost doubling.
bool Undoes(const Trace& trace, Undoing& undoing, const Cause& cause)
{
    const auto [from, to] = Window(trace, cause);
    switch (DamageOf(cause)) {
    case Damage::SortedNotAscending:
        return undoing.Either(from, to, [&](const Outcome& run) {
            const Trace undone(run);
            const auto j = static_cast<std::size_t>(cause.position);
            return undone.Complete() &&
                undone.At(undone.SortedRead(j)).value <= undone.At(undone.SortedRead(j + 1)).value;
        });
    case Damage::ValueLost: {
        const int origin =
            trace.Instances()[static_cast<std::size_t>(trace.OverwrittenAt(cause.steps[3]))].origin;
        return undoing.Either(from, to, [&](const Outcome& run) {
            return Trace(run).Values().OriginPresent(origin);
        });
    }
    case Damage::DoublingLost: {
        // The doubling by its number among the multiply worker's writes.
        const std::int16_t lost = trace.OverwrittenAt(cause.steps[3]);
        std::size_t number = 0;
        for (const std::size_t i : trace.Steps(kMultiply))
            if (trace.At(i).kind == Event::Write && trace.InstanceAt(i) < lost)
                ++number;
        return undoing.Either(from, to, [&](const Outcome& run) -> bool {
            const Trace undone(run);
            std::size_t seen = 0;
            for (const std::size_t i : undone.Steps(kMultiply)) {
                if (undone.At(i).kind != Event::Write || seen++ != number)
                    continue;
                return undone.Values().Alive()[static_cast<std::size_t>(undone.InstanceAt(i))];
            }
            return false;
        });
    }
    default:
        return true;
    }
}

}  // namespace

const char* RoleName(Role role)
{
    constexpr const char* kNames[] = {
        "the sort's first line begins",
        "multiply's array line begins",
        "the sort's second line begins",
        "a line begins",
        "another line begins inside it",
        "the first line ends",
        "printed, already doubled",
        "the doubling that made it",
        "printed before the doublings were done",
        "compared, rejected",
        "compared, kept",
        "read by the pass",
        "doubled after",
        "placed",
        "printed",
        "printed next, smaller",
        "stale read",
        "written meanwhile",
        "written from the stale read",
    };
    return kNames[static_cast<std::size_t>(role)];
}

std::optional<std::pair<std::size_t, std::size_t>> BrokenInto(const Cause& cause)
{
    std::pair<std::size_t, std::size_t> span{kNone, kNone};
    if (MechanismOf(cause) == Mechanism::LineBetweenLines)
        span = {cause.First(Id(Role::SortFirstLineBegins)),
                cause.First(Id(Role::SortSecondLineBegins))};
    else if (MechanismOf(cause) == Mechanism::LineInsideLine)
        span = {cause.First(Id(Role::LineBegins)), cause.First(Id(Role::FirstLineEnds))};
    if (span.first == kNone || span.second == kNone)
        return std::nullopt;
    return span;
}

std::vector<std::pair<std::size_t, std::size_t>> CarriedValues(const Cause& cause)
{
    switch (MechanismOf(cause)) {
    case Mechanism::LostUpdate:
        return {{0, 3}};
    case Mechanism::PrintedDuringDoublings:
        return {{1, 0}};
    case Mechanism::DoubledAfterPlaced:
        return {{0, 3}};
    default:
        return {};
    }
}

std::vector<Cause> FindCauses(const Setup& setup, const Outcome& traced)
{
    std::vector<Cause> causes;
    const Trace trace(traced);
    if (!trace.Complete() || traced.stopped)
        return causes;
    const auto add = [&](Damage damage, std::optional<Cause> cause) {
        if (traced.damage.Has(damage) && cause)
            causes.push_back(*cause);
    };
    add(Damage::LineOrder, LinesOutOfOrder(trace));
    add(Damage::MixedLines, LinesMixed(trace));
    add(Damage::UnsortedDoubled, PrintedDuringDoublings(trace, traced));

    // The damage to the array: the first candidate whose undoing undoes it.
    Undoing undoing(setup, traced);
    auto candidates = NotAscending(trace, traced);
    const auto lost = Lost(trace);
    candidates.insert(candidates.end(), lost.begin(), lost.end());
    for (const Damage damage :
         {Damage::SortedNotAscending, Damage::ValueLost, Damage::DoublingLost}) {
        if (!traced.damage.Has(damage))
            continue;
        for (const Cause& cause : candidates) {
            if (DamageOf(cause) == damage && Undoes(trace, undoing, cause)) {
                causes.push_back(cause);
                break;
            }
        }
    }
    return causes;
}

std::optional<AnnouncedBeforeLock> FindAnnouncedBeforeLock(const Outcome& traced)
{
    const auto& events = traced.events;
    std::size_t announced = events.size();
    std::size_t locked = events.size();
    std::size_t sortFirst = events.size();
    std::size_t sortLast = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const Event& event = events[i];
        if (event.thread == kSort) {
            sortFirst = std::min(sortFirst, i);
            sortLast = i;
        } else if (event.kind == Event::Insert && announced == events.size()) {
            announced = i;
        } else if (event.locksTaken != 0 && locked == events.size()) {
            locked = i;
        }
    }
    if (traced.waits.empty() || locked == events.size() || announced > locked ||
        announced < sortFirst || announced > sortLast)
        return std::nullopt;
    return AnnouncedBeforeLock{announced, locked};
}

std::vector<std::size_t> WritesBetween(const Outcome& traced, Worker worker, int cell,
                                       std::size_t after, std::size_t before)
{
    std::vector<std::size_t> writes;
    for (std::size_t i = after + 1; i < before && i < traced.events.size(); ++i) {
        const Event& event = traced.events[i];
        if (event.thread == worker && event.kind == Event::Write && event.index == cell)
            writes.push_back(i);
    }
    return writes;
}

std::size_t DoublingsBefore(const Outcome& traced, std::size_t step)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < step && i < traced.events.size(); ++i)
        if (traced.events[i].thread == kMultiply && traced.events[i].kind == Event::Write)
            ++count;
    return count;
}

bool DoublingsMake(std::size_t origin, std::uint32_t value)
{
    std::uint32_t candidate = kInitialValues[origin];
    for (int doublings = 0; doublings <= kDoublings; ++doublings, candidate *= 2u)
        if (candidate == value)
            return true;
    return false;
}

int OriginOf(std::uint32_t value)
{
    for (std::size_t origin = 0; origin < kArraySize; ++origin)
        if (DoublingsMake(origin, value))
            return static_cast<int>(origin);
    return -1;
}

}  // namespace racelab::array_lesson
