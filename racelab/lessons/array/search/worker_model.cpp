/*
 * Records one worker's traced actions as a tree keyed by the values its reads return, running the
 * body on a fiber while this model is the current tracer. Each node's steps are contiguous in
 * steps_. Child either resumes the fiber waiting at the parent's last read, or replays the body
 * from the start along the path's values and records only what follows them. Wanted locks become
 * acquire and release bits on recorded steps.
 */
#include "lessons/array/search/worker_model.h"

#include <algorithm>

namespace racelab::array_lesson {

WorkerModel::WorkerModel(const Setup& setup, Worker worker) : body_(setup.bodies[worker])
{
    // The root is index 0 (kRoot); recording it runs the body up to its first read or its end.
    nodes_.push_back({});
    Record(kRoot, {});
}

WorkerModel::~WorkerModel() = default;

std::span<const ModelStep> WorkerModel::Steps(Node node) const
{
    const NodeData& data = nodes_[node];
    return {steps_.data() + data.stepsBegin, data.stepsCount};
}

WorkerModel::Node WorkerModel::Child(Node node, std::uint32_t value)
{
    // The node fills the high 32 bits and the value the low 32, so each (node, value) pair has its
    // own key.
    const std::uint64_t key = (static_cast<std::uint64_t>(node) << 32) | value;
    if (const auto found = children_.find(key); found != children_.end())
        return found->second;

    const auto child = static_cast<Node>(nodes_.size());
    // The child's steps start at the current end of steps_, because a recording appends only to
    // its own node.
    nodes_.push_back({node, value, static_cast<std::uint32_t>(steps_.size()), 0, 0});
    children_.emplace(key, child);
    if (waitingAtRead_ && recording_ == node) {
        // The fiber waits at exactly this read: it goes on from there.
        recording_ = child;
        script_.push_back(value);
        RunFiber();
        return child;
    }
    // The script is the path's values from the root; for example, root -> 3 -> 7 gives {3, 7}.
    std::vector<std::uint32_t> script;
    for (Node at = child; at != kRoot; at = nodes_[at].parent)
        script.push_back(nodes_[at].value);
    std::reverse(script.begin(), script.end());
    Record(child, std::move(script));
    return child;
}

std::string WorkerModel::Inserted(Node node) const
{
    std::vector<Node> path{node};
    while (path.back() != kRoot)
        path.push_back(nodes_[path.back()].parent);
    std::string text;
    for (auto at = path.rbegin(); at != path.rend(); ++at)
        for (const ModelStep& step : Steps(*at))
            if (step.kind == ModelStep::Insert)
                text += Text(step);
    return text;
}

std::size_t WorkerModel::MemoryBytes() const
{
    // A node of the map takes its entry and about two pointers more.
    return nodes_.capacity() * sizeof(NodeData) + steps_.capacity() * sizeof(ModelStep) +
        text_.capacity() + children_.size() * (sizeof(std::uint64_t) + sizeof(Node) + 16) +
        children_.bucket_count() * sizeof(void*);
}

void WorkerModel::Record(Node node, std::vector<std::uint32_t> script)
{
    script_ = std::move(script);
    scripted_ = 0;
    recording_ = node;
    wants_ = 0;
    holds_ = 0;
    // Resetting the random sequence and the lock bits makes a replay retrace the same steps for
    // the same read values.
    random_ = {};
    fiber_.Reset(&WorkerModel::Entry, this);
    RunFiber();
}

void WorkerModel::RunFiber()
{
    waitingAtRead_ = false;
    // The body's traced calls reach this model only while it is the current tracer; the previous
    // tracer is restored afterwards.
    Tracer*& current = Tracer::Current();
    Tracer* const outer = current;
    current = this;
    fiber_.Resume();
    current = outer;
}

void WorkerModel::Entry(void* argument)
{
    auto& model = *static_cast<WorkerModel*>(argument);
    model.body_(model, model.random_);
    model.Record(ModelStep{});
    model.fiber_.Suspend();  // never resumed: a new recording resets the fiber
}

void WorkerModel::Record(ModelStep step)
{
    if (step.kind != ModelStep::End) {
        // Wanted locks that are not yet held are taken with this step. For example, wants 0b011
        // with holds 0b001 gives acquire 0b010.
        step.acquire = static_cast<std::uint8_t>(wants_ & ~holds_);
        holds_ = static_cast<std::uint8_t>(holds_ | wants_);
    }
    // Steps before the script's last read were recorded in other nodes.
    if (scripted_ < script_.size())
        return;
    steps_.push_back(step);
    ++nodes_[recording_].stepsCount;
}

std::uint32_t WorkerModel::Read(int index, CodePlace)
{
    // With no scripted value left, this read ends the node: it is recorded, and the fiber waits
    // until Child pushes the value it then returns.
    if (scripted_ == script_.size()) {
        ModelStep step;
        step.kind = ModelStep::Read;
        step.index = static_cast<std::uint8_t>(index);
        Record(step);
        waitingAtRead_ = true;
        fiber_.Suspend();  // until Child() gives the value
    } else {
        Record(ModelStep{ModelStep::Read});
    }
    return script_[scripted_++];
}

void WorkerModel::Write(int index, std::uint32_t value, CodePlace)
{
    ModelStep step;
    step.kind = ModelStep::Write;
    step.index = static_cast<std::uint8_t>(index);
    step.value = value;
    Record(step);
}

void WorkerModel::Insert(std::string_view text, CodePlace)
{
    ModelStep step;
    step.kind = ModelStep::Insert;
    if (scripted_ < script_.size()) {
        Record(step);  // replayed: only its locks matter
        return;
    }
    step.textBegin = static_cast<std::uint32_t>(text_.size());
    // Text mode, as on the console: a line feed goes out as CR LF.
    for (const char c : text) {
        if (c == '\n')
            text_ += '\r';
        text_ += c;
    }
    step.textLength = static_cast<std::uint32_t>(text_.size() - step.textBegin);
    Record(step);
}

void WorkerModel::WantLock(int lock, CodePlace)
{
    // This only marks the wish; the next recorded step takes the acquire bit.
    wants_ = static_cast<std::uint8_t>(wants_ | (1u << lock));
}

void WorkerModel::DropLock(int lock)
{
    const auto bit = static_cast<std::uint8_t>(1u << lock);
    wants_ = static_cast<std::uint8_t>(wants_ & ~bit);
    if ((holds_ & bit) == 0)
        return;
    holds_ = static_cast<std::uint8_t>(holds_ & ~bit);
    if (scripted_ < script_.size())
        return;
    // A release goes on the node's last step, or on releasedOnEntry if the node has no steps yet.
    NodeData& node = nodes_[recording_];
    if (node.stepsCount == 0)
        node.releasedOnEntry = static_cast<std::uint8_t>(node.releasedOnEntry | bit);
    else
        steps_[node.stepsBegin + node.stepsCount - 1].release =
            static_cast<std::uint8_t>(steps_[node.stepsBegin + node.stepsCount - 1].release | bit);
}

}  // namespace racelab::array_lesson
