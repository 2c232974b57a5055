#include "search/explorer.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "thread.h"

namespace racelab {

namespace {

Explored Completed()
{
    Explored explored;
    explored.complete = true;
    return explored;
}

template <class Counts>
void Grow(Counts& counts, std::size_t k)
{
    if (counts.size() <= k)
        counts.resize(k + 1, 0);
}

// The distinct outputs, by their hashes, each with the fewest preemptions
// of a schedule that printed it. Open addressing: a lookup costs one miss
// in the cache, where a map of nodes took two; there are millions.
class FewestByOutput {
public:
    FewestByOutput() { slots_.resize(kFirstSize); }

    // Notes an output printed with k preemptions; whether it is new.
    bool Note(const TextHash& hash, std::uint8_t k)
    {
        Slot& slot = Find(hash);
        if (slot.used) {
            slot.k = std::min(slot.k, k);
            return false;
        }
        slot = {hash, k, true};
        if (++used_ * 4 > slots_.size() * 3)
            Grow();
        return true;
    }

    std::size_t Size() const { return used_; }

    template <class Visit>
    void ForEach(const Visit& visit) const
    {
        for (const Slot& slot : slots_)
            if (slot.used)
                visit(slot.hash, slot.k);
    }

    void Clear()
    {
        slots_.assign(kFirstSize, Slot{});
        used_ = 0;
    }

private:
    struct Slot {
        TextHash hash;
        std::uint8_t k = 0;
        bool used = false;
    };
    static constexpr std::size_t kFirstSize = 1024;  // a power of two

    Slot& Find(const TextHash& hash)
    {
        const std::size_t mask = slots_.size() - 1;
        for (auto at = static_cast<std::size_t>(hash.low) & mask;; at = (at + 1) & mask) {
            Slot& slot = slots_[at];
            if (!slot.used || slot.hash == hash)
                return slot;
        }
    }

    void Grow()
    {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        for (const Slot& slot : old)
            if (slot.used)
                Find(slot.hash) = slot;
    }

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

// One searcher's share of the search, merged at the end.
class Tally {
public:
    Tally(const Setup& setup, const ExploreOptions& options) : execution_(setup), options_(options)
    {
    }

    // Runs the schedule, and every schedule that adds switches after its
    // last one, with preemptions up to the bound. A schedule whose last
    // switch is where its parent's run was copied goes on from that copy.
    void Visit(Schedule& schedule, const RunCopy* from = nullptr)
    {
        const std::size_t depth = schedule.switches.size();
        while (levels_.size() <= depth)
            levels_.push_back(std::make_unique<Level>());
        Level& level = *levels_[depth];
        RunAndCount(schedule, level.points, from, &level.copies);
        const RunCopies& copies = level.copies;
        std::size_t copy = 0;
        for (const Switch& point : level.points) {
            // The copy made where the point was found; none where a
            // thread's end or wait forced a switch, for the run was not
            // suspended before a step there.
            while (copy < copies.Size() && copies[copy].Step() < point.step)
                ++copy;
            const bool copied = copy < copies.Size() && copies[copy].Step() == point.step;
            schedule.switches.push_back(point);
            Visit(schedule, copied ? &copies[copy] : nullptr);
            schedule.switches.pop_back();
        }
    }

    // The schedules with one switch: where the search splits.
    std::vector<Schedule> Children(const Schedule& root)
    {
        std::vector<Switch> points;
        RunAndCount(root, points);
        std::vector<Schedule> children;
        children.reserve(points.size());
        for (const Switch& point : points)
            children.push_back({root.first, {point}});
        return children;
    }

    void MergeInto(Explored& total, FewestByOutput& seen)
    {
        for (std::size_t k = 0; k < result.schedules.size(); ++k) {
            Grow(total.schedules, k);
            total.schedules[k] += result.schedules[k];
        }
        for (std::size_t kind = 0; kind < kMaxKinds; ++kind) {
            auto& into = total.damaged[kind];
            const auto& from = result.damaged[kind];
            for (std::size_t k = 0; k < from.size(); ++k) {
                Grow(into, k);
                into[k] += from[k];
            }
            Keep(total.simplest[kind], result.simplest[kind]);
        }
        total.invariantBroken += result.invariantBroken;
        Keep(total.simplestBroken, result.simplestBroken);
        total.complete = total.complete && result.complete;
        total.outputs.merge(result.outputs);
        seen_.ForEach([&seen](const TextHash& hash, std::uint8_t k) { seen.Note(hash, k); });
        seen_.Clear();
    }

    Explored result = Completed();

private:
    static void Keep(std::optional<Schedule>& best, const std::optional<Schedule>& candidate)
    {
        if (candidate)
            Keep(best, *candidate);
    }
    // Copies the schedule only when it is simpler: most are not.
    static void Keep(std::optional<Schedule>& best, const Schedule& candidate)
    {
        if (!best || Simpler(candidate, *best))
            best = candidate;
    }

    // Runs the schedule, from the copy of its parent's run where its last
    // switch is when given, and counts it; points receives where a
    // schedule with one more switch may switch: a preemption, if the bound
    // allows one more, or another choice where a thread cannot go on. When
    // copies are wanted, the run is copied there.
    void RunAndCount(const Schedule& schedule, std::vector<Switch>& points,
                     const RunCopy* from = nullptr, RunCopies* copies = nullptr)
    {
        const std::size_t k = schedule.Preemptions();
        const bool mayAddOne = k < static_cast<std::size_t>(options_.maxPreemptions);
        points.clear();
        const std::size_t taken = from != nullptr ? schedule.switches.size() - 1 : 0;
        ExtendSchedule scheduler(schedule, mayAddOne, points, taken);
        execution_.Run(scheduler, {}, outcome_, from, options_.reuseRuns ? copies : nullptr);
        Count(schedule, k);
        if (!mayAddOne && scheduler.CouldPreemptMore())
            result.complete = false;
    }

    void Count(const Schedule& schedule, std::size_t k)
    {
        Grow(result.schedules, k);
        ++result.schedules[k];
        for (std::size_t kind = 0; kind < kMaxKinds; ++kind) {
            if (!outcome_.damage.Has(kind))
                continue;
            auto& counts = result.damaged[kind];
            Grow(counts, k);
            ++counts[k];
            Keep(result.simplest[kind], schedule);
        }
        if (!outcome_.invariantHeld) {
            ++result.invariantBroken;
            Keep(result.simplestBroken, schedule);
        }
        if (seen_.Note(HashText(outcome_.output), static_cast<std::uint8_t>(k)) &&
            options_.keepOutputs)
            result.outputs.insert(outcome_.output);
    }

    Execution execution_;
    const ExploreOptions& options_;
    Outcome outcome_;
    // What a run at each depth of the search leaves for its children.
    struct Level {
        std::vector<Switch> points;
        RunCopies copies;
    };
    std::vector<std::unique_ptr<Level>> levels_;
    FewestByOutput seen_;
};

// A thread of the search: takes the next one-preemption subtree until none
// is left.
class SearchThread : public Filox {
public:
    SearchThread(Tally& tally, std::vector<Schedule>& work, std::atomic<std::size_t>& next)
        : tally_(tally), work_(work), next_(next)
    {
    }

private:
    std::uint32_t Run() override
    {
        for (std::size_t i = next_++; i < work_.size(); i = next_++)
            tally_.Visit(work_[i]);
        return 0;
    }

    Tally& tally_;
    std::vector<Schedule>& work_;
    std::atomic<std::size_t>& next_;
};

}  // namespace

std::uint64_t Explored::SchedulesUpTo(int k) const
{
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < schedules.size() && static_cast<int>(i) <= k; ++i)
        total += schedules[i];
    return total;
}

std::uint64_t Explored::OutputsUpTo(int k) const
{
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < newOutputs.size() && static_cast<int>(i) <= k; ++i)
        total += newOutputs[i];
    return total;
}

std::uint64_t Explored::DamagedUpTo(int damage, int k) const
{
    const auto& counts = damaged[static_cast<std::size_t>(damage)];
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < counts.size() && static_cast<int>(i) <= k; ++i)
        total += counts[i];
    return total;
}

int Explored::Fewest(int damage) const
{
    const auto& counts = damaged[static_cast<std::size_t>(damage)];
    for (std::size_t k = 0; k < counts.size(); ++k)
        if (counts[k] > 0)
            return static_cast<int>(k);
    return -1;
}

bool Explored::Damaged() const
{
    return std::any_of(simplest.begin(), simplest.end(),
                       [](const auto& schedule) { return schedule.has_value(); });
}

Explored Explore(const Setup& setup, const ExploreOptions& options)
{
    Explored total = Completed();
    FewestByOutput seen;

    Tally rootTally(setup, options);
    std::vector<Schedule> work;
    for (std::size_t first = 0; first < setup.bodies.size(); ++first) {
        for (Schedule& child : rootTally.Children({static_cast<ThreadId>(first), {}}))
            work.push_back(std::move(child));
    }

    const unsigned threads = std::max(1u, options.threads);
    std::vector<std::unique_ptr<Tally>> tallies;
    std::atomic<std::size_t> next{0};
    if (threads == 1) {
        for (Schedule& schedule : work)
            rootTally.Visit(schedule);
    } else {
        std::vector<std::unique_ptr<SearchThread>> searchers;
        for (unsigned i = 0; i < threads; ++i) {
            tallies.push_back(std::make_unique<Tally>(setup, options));
            searchers.push_back(std::make_unique<SearchThread>(*tallies.back(), work, next));
        }
        for (auto& searcher : searchers)
            searcher->Start();
        for (auto& searcher : searchers)
            searcher->WaitForExit(Filox::kNoTimeLimit);
    }
    rootTally.MergeInto(total, seen);
    for (auto& tally : tallies)
        tally->MergeInto(total, seen);

    total.distinctOutputs = seen.Size();
    seen.ForEach([&](const TextHash& hash, std::uint8_t k) {
        total.outputsDigest.low += hash.low;
        total.outputsDigest.high += hash.high;
        if (options.counted != nullptr && options.counted->count(hash) > 0)
            ++total.countedOutputs;
        Grow(total.newOutputs, k);
        ++total.newOutputs[k];
    });
    return total;
}

LockCheck CheckLock(const Explored& explored, const std::set<std::string>& allowed)
{
    LockCheck check;
    for (const std::string& output : explored.outputs) {
        if (allowed.count(output) > 0)
            ++check.reached;
        else
            ++check.outside;
    }
    check.holds = check.outside == 0 && !explored.Damaged() && explored.invariantBroken == 0 &&
        (!explored.complete || check.reached == allowed.size());
    return check;
}

}  // namespace racelab
