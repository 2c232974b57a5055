#include "search/every_schedule.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <unordered_map>

#include "execution/scheduler.h"

namespace racelab {

namespace {

constexpr std::int32_t kNone = -1;

// A state before a step, or a way the run ended.
struct Node {
    ThreadId running = 0;
    unsigned canGoOn = 0;
    bool atStart = false;      // before the first step, where any thread may start
    std::int32_t end = kNone;  // into the ends, for a run's end
    // The choices made from here, and where each leads.
    std::vector<std::pair<ThreadId, std::int32_t>> edges;

    // Whether choosing `thread` here preempts the running thread.
    bool Preempts(ThreadId thread) const
    {
        return !atStart && thread != running && (canGoOn & (1u << running)) != 0;
    }
};

// A run still to make: the choices that lead to a state not yet visited,
// the last of them leaving a known state.
struct Branch {
    std::vector<ThreadId> choices;
    std::int32_t from = kNone;  // kNone: the run's start
};

class Graph {
public:
    std::vector<Node> nodes;
    std::int32_t start = kNone;  // the state before the first step
    std::vector<RunEnd> ends;

    // The state's node, and whether it is new.
    std::pair<std::int32_t, bool> Visit(const TextHash& state)
    {
        const auto [at, added] = index_.try_emplace(state, static_cast<std::int32_t>(nodes.size()));
        if (added)
            nodes.emplace_back();
        return {at->second, added};
    }

    void Link(std::int32_t from, ThreadId choice, std::int32_t to)
    {
        if (from == kNone)
            start = to;
        else
            nodes[static_cast<std::size_t>(from)].edges.emplace_back(choice, to);
    }

private:
    std::unordered_map<TextHash, std::int32_t, TextHashHasher> index_;
};

// Replays a branch's choices, then walks on through new states, leaving a
// branch for each other choice it passes, until it meets a state already
// visited or the run ends.
class Walk final : public Scheduler {
public:
    Walk(Graph& graph, Branch& branch, std::vector<Branch>& branches)
        : graph_(graph), branch_(branch), branches_(branches), from_(branch.from),
          choice_(branch.choices.empty() ? ThreadId{0} : branch.choices.back())
    {
    }

    // Who starts is the choice before the first step.
    ThreadId First() const override
    {
        return branch_.choices.empty() ? ThreadId{0} : branch_.choices.front();
    }
    std::uint32_t AskAt() const override { return 0; }

    std::optional<ThreadId> Next(const Moment& moment) override
    {
        if (moment.step < replayed_)
            return branch_.choices[moment.step];
        const auto [node, added] = graph_.Visit(moment.state);
        graph_.Link(from_, choice_, node);
        if (!added)
            return std::nullopt;  // the search went on from there already
        Node& here = graph_.nodes[static_cast<std::size_t>(node)];
        here.running = moment.running;
        here.canGoOn = moment.canGoOn;
        here.atStart = moment.step == 0;
        const ThreadId chosen = moment.RunningCanGoOn() ? moment.running : moment.next;
        for (std::size_t i = 0; i < moment.threads; ++i) {
            const auto other = static_cast<ThreadId>(i);
            if (other == chosen || !moment.CanGoOn(other))
                continue;
            Branch left{branch_.choices, node};
            left.choices.push_back(other);
            branches_.push_back(std::move(left));
        }
        branch_.choices.push_back(chosen);
        ++replayed_;
        from_ = node;
        choice_ = chosen;
        return chosen;
    }

    // Where the run was when it ended: the state and the choice that ended it.
    std::int32_t From() const { return from_; }
    ThreadId Choice() const { return choice_; }

private:
    Graph& graph_;
    Branch& branch_;
    std::vector<Branch>& branches_;
    std::size_t replayed_ = branch_.choices.size();
    std::int32_t from_;
    ThreadId choice_;
};

// The ends that a run reaches: a node each, keyed by the end state.
void EndRun(Graph& graph, const Walk& walk, const Outcome& outcome)
{
    const auto [node, added] = graph.Visit(outcome.state);
    graph.Link(walk.From(), walk.Choice(), node);
    if (!added)
        return;
    graph.nodes[static_cast<std::size_t>(node)].end = static_cast<std::int32_t>(graph.ends.size());
    RunEnd end;
    end.output = outcome.output;
    end.damage = outcome.damage;
    end.invariantHeld = outcome.invariantHeld;
    end.deadlocked = !outcome.deadlock.empty();
    graph.ends.push_back(std::move(end));
}

// The nodes in an order where every edge leads forward.
std::vector<std::int32_t> TopologicalOrder(const Graph& graph)
{
    std::vector<std::int32_t> order;
    order.reserve(graph.nodes.size());
    std::vector<std::uint8_t> done(graph.nodes.size(), 0);
    // Depth first, without recursion: a node goes out once all it leads to has.
    std::vector<std::pair<std::int32_t, std::size_t>> stack;
    if (graph.start != kNone) {
        stack.emplace_back(graph.start, 0);
        done[static_cast<std::size_t>(graph.start)] = 1;
        while (!stack.empty()) {
            auto& [node, edge] = stack.back();
            const auto& edges = graph.nodes[static_cast<std::size_t>(node)].edges;
            if (edge < edges.size()) {
                const std::int32_t next = edges[edge++].second;
                if (done[static_cast<std::size_t>(next)] == 0) {
                    done[static_cast<std::size_t>(next)] = 1;
                    stack.emplace_back(next, 0);
                }
                continue;
            }
            order.push_back(node);
            stack.pop_back();
        }
    }
    std::reverse(order.begin(), order.end());
    return order;
}

// The fewest preemptions from a start to each node (a breadth-first search
// where a preemption costs 1 and another choice 0), with the step that
// reaches each so.
struct Fewest {
    std::vector<std::size_t> preemptions;
    std::vector<std::pair<std::int32_t, ThreadId>> via;  // the node before, and the choice there

    std::vector<ThreadId> Choices(std::int32_t node) const
    {
        std::vector<ThreadId> choices;
        for (auto at = via[static_cast<std::size_t>(node)]; at.first != kNone;
             at = via[static_cast<std::size_t>(at.first)])
            choices.push_back(at.second);
        std::reverse(choices.begin(), choices.end());
        return choices;
    }
};

Fewest FindFewest(const Graph& graph)
{
    constexpr std::size_t kUnreached = std::numeric_limits<std::size_t>::max();
    Fewest fewest;
    fewest.preemptions.assign(graph.nodes.size(), kUnreached);
    fewest.via.assign(graph.nodes.size(), {kNone, 0});
    std::deque<std::int32_t> queue;
    if (graph.start != kNone) {
        fewest.preemptions[static_cast<std::size_t>(graph.start)] = 0;
        queue.push_back(graph.start);
    }
    while (!queue.empty()) {
        const std::int32_t node = queue.front();
        queue.pop_front();
        const Node& here = graph.nodes[static_cast<std::size_t>(node)];
        const std::size_t cost = fewest.preemptions[static_cast<std::size_t>(node)];
        for (const auto& [choice, next] : here.edges) {
            const std::size_t extra = here.Preempts(choice) ? 1 : 0;
            std::size_t& best = fewest.preemptions[static_cast<std::size_t>(next)];
            if (cost + extra >= best)
                continue;
            best = cost + extra;
            fewest.via[static_cast<std::size_t>(next)] = {node, choice};
            if (extra == 0)
                queue.push_front(next);
            else
                queue.push_back(next);
        }
    }
    return fewest;
}

void Keep(std::optional<FewestFound>& found, const RunEnd& end)
{
    if (!found) {
        found.emplace();
        found->fewest = end.fewest;
        found->choices = end.choices;
    } else if (end.fewest < found->fewest) {
        found->fewest = end.fewest;
        found->choices = end.choices;
    }
    found->schedules += end.schedules;
}

}  // namespace

std::vector<const RunEnd*> EverySchedule::Printing(const std::string& output) const
{
    std::vector<const RunEnd*> printing;
    auto end =
        std::lower_bound(ends.begin(), ends.end(), output,
                         [](const RunEnd& e, const std::string& text) { return e.output < text; });
    for (; end != ends.end() && end->output == output; ++end)
        printing.push_back(&*end);
    return printing;
}

EverySchedule ExploreEverySchedule(const Setup& setup, const EveryScheduleOptions& options)
{
    EverySchedule every;
    Graph graph;
    Execution execution(setup);
    Outcome outcome;
    RunOptions runOptions;
    runOptions.stateKeys = true;

    std::vector<Branch> branches{{}};
    while (!branches.empty()) {
        if (graph.nodes.size() > options.mostStates) {
            every.states = graph.nodes.size();
            return every;
        }
        Branch branch = std::move(branches.back());
        branches.pop_back();
        Walk walk(graph, branch, branches);
        execution.Run(walk, runOptions, outcome);
        ++every.runs;
        if (outcome.Ended())
            EndRun(graph, walk, outcome);
    }
    every.complete = true;
    every.states = graph.nodes.size();

    // How many schedules lead to each node: each start once, then along
    // every edge.
    std::vector<ScheduleCount> ways(graph.nodes.size());
    if (graph.start != kNone)
        ways[static_cast<std::size_t>(graph.start)] = ScheduleCount(1);
    for (const std::int32_t node : TopologicalOrder(graph))
        for (const auto& edge : graph.nodes[static_cast<std::size_t>(node)].edges)
            ways[static_cast<std::size_t>(edge.second)] += ways[static_cast<std::size_t>(node)];

    const Fewest fewest = FindFewest(graph);
    for (std::size_t node = 0; node < graph.nodes.size(); ++node) {
        const std::int32_t end = graph.nodes[node].end;
        if (end == kNone)
            continue;
        RunEnd& reached = graph.ends[static_cast<std::size_t>(end)];
        reached.schedules = ways[node];
        reached.fewest = fewest.preemptions[node];
        reached.choices = fewest.Choices(static_cast<std::int32_t>(node));
        every.schedules += ways[node];
    }
    for (const RunEnd& end : graph.ends) {
        for (std::size_t kind = 0; kind < kMaxKinds; ++kind)
            if (end.damage.Has(kind))
                Keep(every.kinds[kind], end);
        if (!end.invariantHeld)
            Keep(every.invariantBroken, end);
        if (end.deadlocked)
            Keep(every.deadlocked, end);
    }
    every.ends = std::move(graph.ends);
    std::stable_sort(every.ends.begin(), every.ends.end(),
                     [](const RunEnd& a, const RunEnd& b) { return a.output < b.output; });
    return every;
}

Schedule ScheduleOf(const Setup& setup, const std::vector<ThreadId>& choices)
{
    Execution execution(setup);
    FollowChoices follow(choices);
    Outcome outcome;
    execution.Run(follow, {}, outcome);
    return outcome.schedule;
}

}  // namespace racelab
