/*
 * Decides how a printed text can be split into the two workers' insertions, over a grid of states
 * (position in the text, insertions the sort has made, insertions multiply has made) in which each
 * move takes one insertion of one worker. The constructor fills the states reached from the start,
 * then those that can also reach the end, then each value slot's candidates; it must run them in
 * that order, because each pass reads the one before. Ways walks the same grid again by memoized
 * recursion. It keeps only the ways whose reads of a shared element agree.
 */
#include "lessons/array/search/text_split.h"

#include <algorithm>
#include <map>
#include <set>

#include "execution/execution.h"
#include "lessons/array/values.h"

namespace racelab::array_lesson {

namespace {

constexpr std::size_t kMostDigits = 10;  // 4294967295

}  // namespace

// The shapes are held by reference, so they must outlive this object, because Moves and Ways read
// them after construction.
TextSplit::TextSplit(const std::string& text, const std::array<WorkerShape, 2>& shapes)
    : text_(text), shapes_(shapes)
{
    // Worker values serve as indices 0 and 1 into every per-worker array.
    for (const Worker worker : {kSort, kMultiply}) {
        const std::size_t w = worker;
        counts_[w] = shapes[w].insertions.size();
        candidates_[w].resize(shapes[w].printReads.size());
        lastReadOf_[w].fill(-1);
        const auto& reads = shapes[w].printReads;
        for (std::size_t slot = 0; slot < reads.size(); ++slot) {
            int& last = lastReadOf_[w][static_cast<std::size_t>(reads[slot].element)];
            // For each element, the slot of the read with the largest step is kept; on equal steps
            // the earlier slot stays, because the comparison is strict.
            if (last < 0 || reads[slot].step > reads[static_cast<std::size_t>(last)].step)
                last = static_cast<int>(slot);
        }
    }
    // The count of states is (length + 1) * (sort insertions + 1) * (multiply insertions + 1). For
    // example, a 3-character text with 2 and 1 insertions gives Index(3, 2, 1) + 1 = 24.
    const std::size_t states = Index(text_.size(), counts_[0], counts_[1]) + 1;
    fromStart_.assign(states, false);
    toEnd_.assign(states, false);
    ReachFromStart();
    ReachToEnd();
    FindCandidates();
}

template <typename Visit>
void TextSplit::ForEachNext(std::size_t position, std::size_t sort, std::size_t multiply,
                            Worker worker, const Visit& visit) const
{
    const std::size_t at = worker == kSort ? sort : multiply;
    if (at == counts_[worker])
        return;
    for (const Move& move : Moves(position, worker, at))
        visit(position + move.length, worker == kSort ? sort + 1 : sort,
              worker == kMultiply ? multiply + 1 : multiply, move);
}

// Each step moves one worker on by one insertion, so in the order of
// position, then insertions, every state comes after those before it.
void TextSplit::ReachFromStart()
{
    fromStart_[Index(0, 0, 0)] = true;
    for (std::size_t position = 0; position <= text_.size(); ++position)
        for (std::size_t sort = 0; sort <= counts_[0]; ++sort)
            for (std::size_t multiply = 0; multiply <= counts_[1]; ++multiply) {
                if (!fromStart_[Index(position, sort, multiply)])
                    continue;
                // Any text past reach_ fits no interleaving of the insertions.
                reach_ = std::max(reach_, position);
                for (const Worker worker : {kSort, kMultiply})
                    ForEachNext(position, sort, multiply, worker,
                                [&](std::size_t p, std::size_t s, std::size_t m, const Move&) {
                                    fromStart_[Index(p, s, m)] = true;
                                });
            }
}

void TextSplit::ReachToEnd()
{
    const std::size_t end = text_.size();
    toEnd_[Index(end, counts_[0], counts_[1])] = true;
    // This runs in the reverse of ReachFromStart's order, so every successor is final before its
    // state reads it; the x-- > 0 loops let the unsigned counters include zero.
    for (std::size_t position = end + 1; position-- > 0;)
        for (std::size_t sort = counts_[0] + 1; sort-- > 0;)
            for (std::size_t multiply = counts_[1] + 1; multiply-- > 0;) {
                if (!fromStart_[Index(position, sort, multiply)])
                    continue;  // asked only of states the text reaches
                bool reaches = toEnd_[Index(position, sort, multiply)];
                for (const Worker worker : {kSort, kMultiply})
                    ForEachNext(position, sort, multiply, worker,
                                [&](std::size_t p, std::size_t s, std::size_t m, const Move&) {
                                    reaches = reaches || toEnd_[Index(p, s, m)];
                                });
                toEnd_[Index(position, sort, multiply)] = reaches;
            }
    // The text is possible only if the end state, with the whole text consumed and every insertion
    // made, was reached from the start.
    possible_ = fromStart_[Index(end, counts_[0], counts_[1])];
}

// A slot's candidates: the values its insertion prints on some step that
// the text reaches from its start and that reaches its end.
void TextSplit::FindCandidates()
{
    // Sets drop duplicate values and keep them ascending, and the copy at the end keeps that
    // order.
    std::array<std::vector<std::set<std::uint32_t>>, 2> found;
    for (const Worker worker : {kSort, kMultiply})
        found[worker].resize(candidates_[worker].size());
    for (std::size_t position = 0; position <= text_.size(); ++position)
        for (std::size_t sort = 0; sort <= counts_[0]; ++sort)
            for (std::size_t multiply = 0; multiply <= counts_[1]; ++multiply) {
                if (!fromStart_[Index(position, sort, multiply)])
                    continue;
                for (const Worker worker : {kSort, kMultiply}) {
                    const std::size_t at = worker == kSort ? sort : multiply;
                    if (at == counts_[worker])
                        continue;
                    const int slot = shapes_[worker].insertions[at].slot;
                    if (slot < 0)
                        continue;
                    ForEachNext(position, sort, multiply, worker,
                                [&](std::size_t p, std::size_t s, std::size_t m, const Move& move) {
                                    // A value counts only if the rest of the text can still be
                                    // made after it.
                                    if (toEnd_[Index(p, s, m)])
                                        found[worker][static_cast<std::size_t>(slot)].insert(
                                            move.value);
                                });
                }
            }
    for (std::size_t w = 0; w < 2; ++w)
        for (std::size_t slot = 0; slot < found[w].size(); ++slot)
            candidates_[w][slot].assign(found[w][slot].begin(), found[w][slot].end());
}

std::vector<TextSplit::Move> TextSplit::Moves(std::size_t position, Worker worker,
                                              std::size_t at) const
{
    std::vector<Move> moves;
    const WorkerShape::Insertion& insertion = shapes_[worker].insertions[at];
    if (insertion.slot < 0) {
        // A fixed text matches only if it appears verbatim at position. Its move carries value 0,
        // which is used only for value slots.
        if (text_.compare(position, insertion.text.size(), insertion.text) == 0)
            moves.push_back({insertion.text.size(), 0});
        return moves;
    }
    std::uint64_t value = 0;
    // Each prefix of the digit run at position is a possible number. For "120x", the lengths 1, 2
    // and 3 give 1, 12 and 120, and then 'x' ends the run; each number is kept only if
    // IsPossibleValue accepts it.
    for (std::size_t length = 1; length <= kMostDigits && position + length <= text_.size();
         ++length) {
        const char digit = text_[position + length - 1];
        if (digit < '0' || digit > '9')
            break;
        value = value * 10 + static_cast<std::uint64_t>(digit - '0');
        // Ten digits can exceed 32 bits, so the value is built in 64 bits and the run stops once
        // it does.
        if (value > 0xFFFFFFFFu)
            break;
        if (IsPossibleValue(static_cast<std::uint32_t>(value)))
            moves.push_back({length, static_cast<std::uint32_t>(value)});
        // For "07", only the single-digit move for 0 is offered.
        if (value == 0)
            break;  // no number has a leading zero
    }
    return moves;
}

// Only the slot that is this worker's last print read of the element is checked, and only once
// both workers' last reads are in the way. Every other case returns true and leaves the check to a
// later call.
bool TextSplit::ReadsAgree(const Way& way, Worker worker, std::size_t at) const
{
    const std::size_t w = worker;
    const int slot = shapes_[w].insertions[at + 1].slot;
    const int element = shapes_[w].printReads[static_cast<std::size_t>(slot)].element;
    const int sorted = lastReadOf_[kSort][static_cast<std::size_t>(element)];
    const int multiplied = lastReadOf_[kMultiply][static_cast<std::size_t>(element)];
    if (sorted < 0 || multiplied < 0 || slot != (worker == kSort ? sorted : multiplied))
        return true;
    // The way holds each worker's slots from some slot on, backwards.
    const auto present = [&](std::size_t v, int s) -> std::optional<std::size_t> {
        // The way's vectors hold slots from the last one backwards. With 5 print reads and 2
        // entries, slots 4 and 3 sit at indices 0 and 1, and slot 2 is not present yet.
        const std::size_t total = shapes_[v].printReads.size();
        const std::size_t have = way.afterOthersWrites[v].size();
        if (static_cast<std::size_t>(s) + have < total)
            return std::nullopt;
        return total - 1 - static_cast<std::size_t>(s);
    };
    const auto s = present(kSort, sorted);
    const auto m = present(kMultiply, multiplied);
    if (!s || !m)
        return true;  // the other read comes earlier in the text: judged there
    // Both read it after both workers' last writes, so they read the same.
    return !way.afterOthersWrites[0][*s] || !way.afterOthersWrites[1][*m] ||
        way.values[0][*s] == way.values[1][*m];
}

// An impossible text gives an empty list. Nullopt is returned once any state's set of ways grows
// past most.
std::optional<std::vector<TextSplit::Way>> TextSplit::Ways(std::size_t most) const
{
    if (!possible_)
        return std::vector<Way>{};
    // The ways to make the rest of the text from each state, each worker's
    // values (and what goes with them) backwards, found once per state.
    std::map<std::size_t, std::set<Way>> memo;
    // Once this is set, later states skip their moves, so the memoized sets are incomplete and the
    // whole result is discarded.
    bool tooMany = false;
    const auto rest = [&](const auto& self, std::size_t position, std::size_t sort,
                          std::size_t multiply) -> const std::set<Way>& {
        const std::size_t index = Index(position, sort, multiply);
        // std::map keeps references to its entries valid as new ones are added, so a caller can
        // keep iterating a returned set while deeper calls fill the memo.
        if (const auto known = memo.find(index); known != memo.end())
            return known->second;
        std::set<Way> ways;
        // Only the end state starts with the empty way.
        if (position == text_.size() && sort == counts_[0] && multiply == counts_[1])
            ways.insert(Way{});
        for (const Worker worker : {kSort, kMultiply}) {
            const std::size_t w = worker;
            const std::size_t at = worker == kSort ? sort : multiply;
            if (at == counts_[w] || tooMany)
                continue;
            const auto& insertions = shapes_[w].insertions;
            const bool isValue = insertions[at].slot >= 0;
            // An insertion followed by a value insertion records, for that value, whether the
            // other worker was past its writes.
            const bool beforeRead = at + 1 < insertions.size() && insertions[at + 1].slot >= 0;
            const std::size_t other = worker == kSort ? multiply : sort;
            const bool othersWritesDone = other > shapes_[1 - w].firstInsertionAfterWrites;
            for (const Move& move : Moves(position, worker, at)) {
                const std::size_t p = position + move.length;
                const std::size_t s = worker == kSort ? sort + 1 : sort;
                const std::size_t m = worker == kMultiply ? multiply + 1 : multiply;
                if (!toEnd_[Index(p, s, m)])
                    continue;
                // Each successor way is copied and then extended by this move at the back.
                // Recursion depth is at most the total insertion count, since every move adds one.
                for (Way way : self(self, p, s, m)) {
                    if (isValue)
                        way.values[w].push_back(move.value);
                    if (beforeRead) {
                        way.afterOthersWrites[w].push_back(othersWritesDone);
                        if (!ReadsAgree(way, worker, at))
                            continue;
                    }
                    ways.insert(std::move(way));
                }
                tooMany = tooMany || ways.size() > most;
            }
        }
        return memo.emplace(index, std::move(ways)).first->second;
    };
    const std::set<Way>& all = rest(rest, 0, 0, 0);
    if (tooMany)
        return std::nullopt;
    std::vector<Way> ways;
    // Reversing puts each worker's values and flags in slot order, first slot first.
    for (Way way : all) {
        for (std::size_t w = 0; w < 2; ++w) {
            std::reverse(way.values[w].begin(), way.values[w].end());
            std::reverse(way.afterOthersWrites[w].begin(), way.afterOthersWrites[w].end());
        }
        ways.push_back(std::move(way));
    }
    return ways;
}

}  // namespace racelab::array_lesson
