#pragma once

// Where a worker stands in its steps, for the text search: a node of its
// step tree (worker_model.h) and a step in it. The tree tells apart every
// history of values read, but a worker forgets most of what it read: the
// sort keeps a comparison's two values only until the read after it shows
// which element it takes as the smallest, and the multiply worker keeps a
// value only until it writes it doubled, which the tree records with the
// read. So positions are one when the worker has taken as many steps, the
// steps recorded up to its next read agree, and so do its last few steps
// with the values they read or wrote (KeptSteps()). That turns the tree's
// many histories into few positions.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lessons/array/search/worker_model.h"

namespace racelab::array_lesson {

// How many of its last steps a worker's later steps may still depend on,
// beyond the steps its tree records up to its next read.
int KeptSteps(Worker worker);

class WorkerPositions {
public:
    using Position = std::uint32_t;
    static constexpr Position kStart = 0;

    // Merged: positions are one as above. Exact: every node of the tree and
    // step in it is a position of its own, which keeps what the worker
    // printed on the way there (Inserted()).
    enum class Kind { Merged, Exact };

    WorkerPositions(const Setup& setup, Worker worker, Kind kind = Kind::Merged);

    // The step the worker takes next; End once it has ended.
    const ModelStep& Next(Position position) const { return next_[position]; }
    std::uint32_t Depth(Position position) const { return positions_[position].depth; }
    // The position after the next step, which for a read returned value;
    // released: the locks the worker leaves after that read, before its
    // next recorded step.
    Position After(Position position, std::uint32_t value, std::uint8_t& released);
    std::string_view Text(const ModelStep& step) const { return model_.Text(step); }
    // The values the worker has read or made and may still write or print:
    // those its kept steps read, and those its recorded steps will write.
    std::span<const std::uint32_t> Held(Position position) const
    {
        return std::span<const std::uint32_t>(held_).subspan(
            heldFrom_[position], heldFrom_[position + 1] - heldFrom_[position]);
    }
    // Exact positions only: what the worker inserted on its way here.
    std::string Inserted(Position position) const;

    std::size_t Count() const { return positions_.size(); }
    std::size_t MemoryBytes() const;

private:
    struct Taken {
        ModelStep::Kind kind = ModelStep::End;
        std::uint8_t index = 0;
        std::uint32_t value = 0;  // a read's value or a write's
    };
    struct Place {
        WorkerModel::Node node = WorkerModel::kRoot;
        std::uint32_t offset = 0;
        std::uint32_t depth = 0;
        std::vector<Taken> kept;  // the last KeptSteps() steps, oldest first
    };

    // A step taken from a position, open-addressed by its key (position <<
    // 32 | a read's value, kNoStep in an empty slot): the position after it
    // and the locks left on the way, in the slot itself, as a search asks
    // for it at every step.
    static constexpr std::uint64_t kNoStep = ~std::uint64_t{0};
    struct Transition {
        std::uint64_t key = kNoStep;
        Position next = kStart;
        std::uint8_t released = 0;
    };

    Position Intern(Place place);
    // Into an empty slot of after_, which has one.
    void Remember(const Transition& transition);
    Position Add(std::string key, Place place);

    WorkerModel model_;
    Kind kind_;
    std::size_t keep_;
    std::vector<Place> positions_;
    std::unordered_map<std::string, Position> byKey_;
    std::size_t keyBytes_ = 0;
    // The next step of each position, by position: the searches ask for it
    // several times in every state, and from here it takes one look-up
    // rather than three.
    std::vector<ModelStep> next_;
    std::vector<Transition> after_ = std::vector<Transition>(16);
    // Held() of each position, asked in every state the searches judge:
    // those of position p from heldFrom_[p] to heldFrom_[p + 1].
    std::vector<std::uint32_t> held_;
    std::vector<std::uint32_t> heldFrom_ = std::vector<std::uint32_t>(1, 0);
    std::size_t transitions_ = 0;
};

}  // namespace racelab::array_lesson
