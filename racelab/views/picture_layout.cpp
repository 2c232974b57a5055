/*
 * Splits a traced run into timeline rows and gives each row and each stretch's block its vertical
 * position. Rows walks each stretch's pieces of the lesson's actions. It splits any piece holding
 * a step that some cause names, so that step stands alone on its own row, and then records each
 * step's row. LayOutTimeline then stacks the blocks downward from `top`: a switch gap before every
 * block but the first, a header per block, and a fixed height per row.
 */
#include "views/picture_layout.h"

#include <algorithm>

#include "causes/words.h"
#include "views/svg_writer.h"

namespace racelab::picture {

namespace {

using std::to_string;
using svg::Cat;

// A step that a cause names: "step 3: reads [6] = 8".
std::string StepLabel(const Lesson& lesson, const Outcome& traced, std::size_t step)
{
    return Cat(StepName(step), ": ", lesson.StepDone(traced, traced.events[step]));
}

// The rows of a traced run: a row for each piece of a stretch, as the text
// view tells them, with every step that a cause names on a row of its own,
// so that those steps show in their order however many steps a row holds.
class Rows {
public:
    Rows(const Lesson& lesson, const Outcome& traced, const std::vector<Cause>& causes)
        : lesson_(lesson), traced_(traced)
    {
        // Steps past the end of the trace are dropped. A step named by several causes is kept
        // several times, which the binary search in Named tolerates.
        for (const Cause& cause : causes)
            for (const std::size_t step : cause.steps)
                if (step < traced.events.size())
                    named_.push_back(step);
        // Sorted so that Named can find a step with a binary search.
        std::sort(named_.begin(), named_.end());
        actions_ = lesson.FindActions(traced);
        const auto stretches = FindStretches(traced);
        const auto together = [&lesson](int kind) { return lesson.TellsTogether(kind); };
        for (std::size_t s = 0; s < stretches.size(); ++s) {
            stretch_ = s;
            for (const Piece& piece : PiecesOf(actions_, stretches[s], together))
                Add(piece, stretches[s]);
        }
        // Each row fills its inclusive range of steps. A step that falls in no row keeps row 0.
        rowOf_.assign(traced.events.size(), 0);
        for (std::size_t r = 0; r < rows_.size(); ++r)
            for (std::size_t i = rows_[r].first; i <= rows_[r].last; ++i)
                rowOf_[i] = r;
    }

    // The rows, and for each step of the trace its row.
    std::vector<Row>& All() { return rows_; }
    std::vector<std::size_t>& RowOf() { return rowOf_; }

private:
    // Finds the first named step at or after `first` and reports whether it is still within
    // `last`. For example, with named steps {3, 9} and the range 4 to 8, the search lands on 9,
    // which is past 8, so the range holds no named step.
    bool Named(std::size_t first, std::size_t last) const
    {
        const auto at = std::lower_bound(named_.begin(), named_.end(), first);
        return at != named_.end() && *at <= last;
    }

    void Push(std::size_t first, std::size_t last, std::string label, bool named)
    {
        rows_.push_back({stretch_, first, last, std::move(label), named, 0});
    }

    void Add(const Piece& piece, const Stretch& stretch)
    {
        // Clamps the piece to the stretch, because an action's steps may run past the stretch's
        // boundaries.
        const std::size_t first = std::max(piece.actions.front()->steps.front(), stretch.first);
        const std::size_t last = std::min(piece.actions.back()->steps.back(), stretch.last);
        // With no named step the piece is one row, labelled as a whole (Together) or as the part
        // of its single action (Part).
        if (!Named(first, last)) {
            Push(first, last,
                 piece.whole ? lesson_.Together(traced_, piece.actions, true)
                             : lesson_.Part(traced_, *piece.actions.front(), first, last, true),
                 false);
            return;
        }
        // Splits several actions into runs of unnamed actions, which stay on one row, and single
        // named actions. Each single named action is re-added and falls through to the per-step
        // split below.
        if (piece.actions.size() > 1) {
            // The actions without a named step stay together.
            Piece run{{}, true};
            for (const Action* action : piece.actions) {
                if (!Named(action->steps.front(), action->steps.back())) {
                    run.actions.push_back(action);
                    continue;
                }
                if (!run.actions.empty())
                    Add(run, stretch);
                run.actions.clear();
                Add({{action}, true}, stretch);
            }
            if (!run.actions.empty())
                Add(run, stretch);
            return;
        }
        const Action& action = *piece.actions.front();
        std::size_t from = first;
        // Per-step split of one action. For an action over steps 5 to 9 with step 7 named, this
        // gives rows 5–6, 7 alone, and 8–9.
        for (std::size_t i = first; i <= last; ++i) {
            if (!Named(i, i))
                continue;
            if (i > from)
                Push(from, i - 1, lesson_.Part(traced_, action, from, i - 1, true), false);
            Push(i, i, StepLabel(lesson_, traced_, i), true);
            from = i + 1;
        }
        if (from <= last)
            Push(from, last, lesson_.Part(traced_, action, from, last, true), false);
    }

    const Lesson& lesson_;
    const Outcome& traced_;
    std::vector<std::size_t> named_;
    std::vector<Action> actions_;
    std::vector<Row> rows_;
    std::vector<std::size_t> rowOf_;
    std::size_t stretch_ = 0;
};

}  // namespace

Timeline LayOutTimeline(const Lesson& lesson, const Outcome& traced,
                        const std::vector<Cause>& causes, int top)
{
    Rows rows(lesson, traced, causes);
    Timeline timeline;
    // The rows are moved out of the Rows object, which is not read again afterwards.
    timeline.rows = std::move(rows.All());
    timeline.rowOf = std::move(rows.RowOf());
    const auto stretches = FindStretches(traced);
    int y = top;
    std::size_t r = 0;
    for (std::size_t s = 0; s < stretches.size(); ++s) {
        // switchY stays 0 for the first block, which has no switch before it. BoundaryY in the
        // picture relies on that 0 to mean "no switch".
        Block block{stretches[s], 0, 0, 0};
        if (s > 0) {
            // The switch line sits in the middle of the gap. For example, with a 28 px gap
            // starting at y 200, the line is at 214 and the block starts at 228.
            block.switchY = y + kSwitchGap / 2;
            y += kSwitchGap;
        }
        block.top = y;
        y += kBlockHeader;
        // The rows come in stretch order, so `r` carries on from one block to the next and takes
        // only the rows of stretch `s`.
        for (; r < timeline.rows.size() && timeline.rows[r].stretch == s; ++r) {
            timeline.rows[r].top = y;
            y += kRowHeight;
        }
        // The block ends 4 px below its last row, and the next block's gap starts there.
        block.bottom = y + 4;
        y = block.bottom;
        timeline.blocks.push_back(block);
    }
    timeline.bottom = y;
    return timeline;
}

}  // namespace racelab::picture
