#pragma once

// One worker's steps as a tree over the values it reads. A worker's steps
// depend on nothing but the values its reads return, so its own code, run
// alone with those values given, shows what it does after each read up to
// its next one: one node of the tree. The text search moves both workers
// through their trees and keeps the array itself, so it runs each stretch
// of a worker's code once, however many interleavings pass through it.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "execution/execution.h"
#include "execution/fiber.h"
#include "execution/traced.h"
#include "lessons/array/threads.h"

namespace racelab::array_lesson {

struct ModelStep {
    enum Kind : std::uint8_t { Read, Write, Insert, End };
    Kind kind = End;
    std::uint8_t index = 0;       // Read, Write: the element
    std::uint8_t acquire = 0;     // a bit per lock taken with this step
    std::uint8_t release = 0;     // a bit per lock left after it
    std::uint32_t value = 0;      // Write: the value written
    std::uint32_t textBegin = 0;  // Insert: its text, CR LF for endl, in Text()
    std::uint32_t textLength = 0;
};

class WorkerModel final : private Tracer {
public:
    using Node = std::uint32_t;
    static constexpr Node kRoot = 0;

    WorkerModel(const Setup& setup, Worker worker);
    WorkerModel(const WorkerModel&) = delete;
    WorkerModel& operator=(const WorkerModel&) = delete;
    ~WorkerModel();

    // The steps from the read that leads to the node (from the start, for
    // the root) up to and including the next read, or up to the end, where
    // the last step is End.
    std::span<const ModelStep> Steps(Node node) const;
    // Locks left right after the read that leads to the node.
    std::uint8_t ReleasedOnEntry(Node node) const { return nodes_[node].releasedOnEntry; }
    // The node after the node's last step, a read, returned value.
    Node Child(Node node, std::uint32_t value);
    std::string_view Text(const ModelStep& step) const
    {
        return std::string_view(text_).substr(step.textBegin, step.textLength);
    }
    // The text the worker inserted, from its start to the node's end.
    std::string Inserted(Node node) const;
    std::size_t MemoryBytes() const;

private:
    struct NodeData {
        Node parent = 0;
        std::uint32_t value = 0;  // returned by the parent's last read
        std::uint32_t stepsBegin = 0;
        std::uint32_t stepsCount = 0;
        std::uint8_t releasedOnEntry = 0;
    };

    static void Entry(void* argument);

    std::uint32_t Read(int index, CodePlace place) override;
    void Write(int index, std::uint32_t value, CodePlace place) override;
    void Insert(std::string_view text, CodePlace place) override;
    void WantLock(int lock, CodePlace place) override;
    void DropLock(int lock) override;
    // The array's workers neither wait nor notify, and where their helpers
    // were called does not matter here.
    void Wait(int, int, CodePlace) override {}
    void Notify(int, bool, CodePlace) override {}
    void Enter(CodePlace) override {}
    void Leave() override {}

    void Record(ModelStep step);
    void RunFiber();
    void Record(Node node, std::vector<std::uint32_t> script);

    Body body_;
    std::vector<NodeData> nodes_;
    std::vector<ModelStep> steps_;
    std::string text_;
    std::unordered_map<std::uint64_t, Node> children_;

    // The recording under way: the worker runs on the fiber, its first
    // reads return the script, and what it does after them goes to node
    // recording_, until it reaches its next read (where the fiber waits
    // for the value, which extends the script) or its end.
    Fiber fiber_;
    runtime::RandomSequence random_;
    std::vector<std::uint32_t> script_;
    std::size_t scripted_ = 0;
    Node recording_ = 0;
    bool waitingAtRead_ = false;  // the fiber waits at recording_'s last read
    std::uint8_t wants_ = 0;
    std::uint8_t holds_ = 0;
};

}  // namespace racelab::array_lesson
