/*
 * Draws a traced run as one SVG document. Draw lays the parts out top to bottom in a fixed order:
 * the heading and damage captions, the legend, the column heads, the timeline (blocks, lock bars
 * and waits, rows, causes, step labels, switches), any deadlock boxes, the final values, and the
 * printed output with its damage marks. Each part takes a y and returns the y below what it drew.
 * Marks go into body_, while block fills and column stripes go into background_. Draw emits
 * background_ first, so those stay beneath whatever was drawn later. namers_ maps each named step
 * to the causes naming it, in cause order; that order sets where the badges go and which cause
 * draws the step's one mark.
 */
#include "views/svg.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string_view>

#include "causes/words.h"
#include "views/palette.h"
#include "views/picture_layout.h"
#include "views/svg_writer.h"

namespace racelab {

namespace {

using std::to_string;
using namespace picture;
using namespace svg;

// The text, in characters of 11 px type: a row's label fits in its lane
// beside the badges of the causes.
constexpr std::size_t kLabelChars = 38;
// The output in 11 px monospace type, whose characters are 0.6 em wide.
constexpr int kOutputFontSize = 11;
// 66 tenths is 6.6 px, which is 0.6 of the 11 px type. Column 10 therefore starts 66 px right of
// kOutputLeft.
constexpr int kCharTenths = 66;  // a character's width in tenths of a pixel
// Output lines wrap after 148 characters. OutputPiece cuts pieces at the multiples of this width,
// and Badges counts rows with it.
constexpr std::size_t kOutputColumns = 148;
// The output's left edge, 8 px inside the margin. OutputX adds each column's offset to it.
constexpr int kOutputLeft = kMargin + 8;
// Each wrapped output row sits 16 px below the one before.
constexpr int kOutputLineHeight = 16;
constexpr std::size_t kCaptionChars = 145;

constexpr const char* kSans = "DejaVu Sans, Verdana, Arial, sans-serif";
constexpr const char* kMono = "DejaVu Sans Mono, Consolas, Courier New, monospace";
constexpr const char* kInk = "#222222";
constexpr const char* kFaint = "#666666";
// What ends an output's lines: the console's CR LF.
constexpr std::string_view kLineEnd = "\r\n";

const char* ThreadInk(ThreadId thread)
{
    return ShadeOf(ThreadColour(thread)).ink;
}

const char* ThreadFill(ThreadId thread)
{
    return ShadeOf(ThreadColour(thread)).fill;
}

// A text element in the sans family. The anchor and weight default to start and normal.
std::string Text(int x, int y, std::string_view text, int size, const char* colour,
                 const char* anchor = "start", const char* weight = "normal")
{
    return TextElement("text",
                       {{"x", x},
                        {"y", y},
                        {"font-family", kSans},
                        {"font-size", size},
                        {"font-weight", weight},
                        {"fill", colour},
                        {"text-anchor", anchor}},
                       text);
}

// At most `chars` characters; a shortened text ends in an ellipsis.
std::string Shortened(const std::string& text, std::size_t chars)
{
    // Length is counted in bytes of the string. A 50-byte text with a limit of 38 keeps its first
    // 37 bytes and gains the ellipsis.
    if (text.size() <= chars)
        return text;
    return Cat(text.substr(0, chars - 1), "\xE2\x80\xA6");
}

// An arrowhead in the colour, for the ends of lines that name it.
std::string ArrowMarker(const std::string& id, const char* colour)
{
    // refX 9 and refY 5 put the arrow's tip at the end of the line. orient auto turns the arrow
    // with the line's direction.
    return Cat(Open("marker",
                    {{"id", id},
                     {"viewBox", "0 0 10 10"},
                     {"refX", 9},
                     {"refY", 5},
                     {"markerWidth", 7},
                     {"markerHeight", 7},
                     {"orient", "auto"}}),
               ">\n", Element("path", {{"d", "M0,0 L10,5 L0,10 z"}, {"fill", colour}}),
               "</marker>\n");
}

// A badge: the cause's number in a disc of its colour.
std::string Badge(int x, int y, int number, const char* colour)
{
    // The number's baseline is 4 px below the disc's centre, which places 11 px type roughly in
    // the middle of the 8 px radius.
    return Cat(Element("circle", {{"cx", x}, {"cy", y}, {"r", 8}, {"fill", colour}}),
               Text(x, y + 4, to_string(number), 11, "#ffffff", "middle", "bold"));
}

class Drawing {
public:
    Drawing(const Lesson& lesson, const std::string& title, const Schedule& schedule,
            const Outcome& traced, const std::vector<Cause>& causes)
        : lesson_(lesson), title_(title), schedule_(schedule), traced_(traced), causes_(causes),
          at_(lesson.Threads().size(), lesson.Cells().size())
    {
        // Causes are visited in index order, so each step's list of naming causes is ascending. A
        // cause naming one step twice is listed twice.
        for (std::size_t c = 0; c < causes.size(); ++c)
            for (const std::size_t step : causes[c].steps)
                if (step < traced.events.size())
                    namers_[step].push_back(c);
    }

    std::string Draw()
    {
        // Each part starts a little below the last. Columns runs only after FinalValues because
        // its stripes need the bottom, and it writes to background_ so the stripes still lie under
        // the timeline.
        int y = Heading(kMargin);
        y = Legend(y + 8);
        y = ColumnHeads(y + 10);
        const int top = y;
        y = Timeline(y + 6);
        y = Stuck(y);
        y = FinalValues(y + 6);
        Columns(top, y);
        y = Output(y + 16);
        // The height adds the bottom margin below the output. The width comes from the lanes and
        // columns.
        const int height = y + kMargin;
        const int width = at_.Width();
        const std::string size = Cat(to_string(width), " ", to_string(height));
        return Cat("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n",
                   Open("svg",
                        {{"xmlns", "http://www.w3.org/2000/svg"},
                         {"version", "1.1"},
                         {"width", width},
                         {"height", height},
                         {"viewBox", Cat("0 0 ", size)}}),
                   ">\n", TextElement("title", {}, title_), Definitions(),
                   Element("rect", {{"width", width}, {"height", height}, {"fill", "#ffffff"}}),
                   background_, body_, "</svg>\n");
    }

private:
    std::string Definitions() const
    {
        std::string defs = "<defs>\n";
        // Hatching for a worker that waits for the lock.
        defs += Cat(Open("pattern",
                         {{"id", "waiting"},
                          {"width", 8},
                          {"height", 8},
                          {"patternUnits", "userSpaceOnUse"},
                          {"patternTransform", "rotate(45)"}}),
                    ">\n", Element("rect", {{"width", 3}, {"height", 8}, {"fill", "#c8c8c8"}}),
                    "</pattern>\n");
        // The waits-for arrowhead exists only when a deadlock is drawn. Each cause gets a marker
        // with id arrow-N, where N is its index + 1, matching the url that Arrows uses.
        if (!traced_.deadlock.empty())
            defs += ArrowMarker("arrow-waits", kInk);
        for (std::size_t c = 0; c < causes_.size(); ++c)
            defs += ArrowMarker(Cat("arrow-", to_string(c + 1)), CauseColour(causes_[c].damage));
        return defs + "</defs>\n";
    }

    // The title, the schedule, and what went wrong with the causes' badges.
    int Heading(int y)
    {
        // y is the baseline of each line drawn.
        y += 18;
        body_ += Text(kMargin, y, title_, 18, kInk, "start", "bold");
        y += 20;
        for (const std::string& line :
             Wrapped(Cat("Schedule: ", Describe(schedule_, lesson_.ThreadNames()), " (",
                         to_string(traced_.steps),
                         " steps). Time flows down; each block is a stretch that one worker ran "
                         "between two switches, one row for each thing it did."),
                     kCaptionChars)) {
            body_ += Text(kMargin, y, line, 12, kFaint);
            y += 16;
        }
        // Takes back the last caption line's advance, so y is that line's baseline.
        y -= 16;
        if (traced_.damage.Empty()) {
            y += 20;
            body_ += Text(kMargin, y, "Nothing went wrong in this run.", 12, kInk);
        }
        // Damage kinds appear in kind order. The badge shows the kind's cause number, its index +
        // 1 found from the pointer's offset in causes_. A kind that has no cause is captioned in
        // the faint colour with no badge.
        for (std::size_t kind = 0; kind < lesson_.Kinds().size(); ++kind) {
            const int damage = static_cast<int>(kind);
            if (!traced_.damage.Has(damage))
                continue;
            const Cause* cause = CauseOf(causes_, damage);
            const auto lines =
                Wrapped(TellDamage(lesson_, traced_, causes_, damage, "drawn"), kCaptionChars);
            y += 10;
            const char* colour = cause == nullptr ? kFaint : CauseColour(damage);
            if (cause != nullptr)
                body_ +=
                    Badge(kMargin + 8, y + 8, static_cast<int>(cause - causes_.data()) + 1, colour);
            // Each line marked as the caption of its kind, which says what the
            // text view says of it.
            for (const std::string& line : lines) {
                y += 16;
                // The class caption-<kind's picture name> lets each caption be found by its damage
                // kind.
                body_ += TextElement("text",
                                     {{"class", Cat("caption-", lesson_.Kind(damage).picture)},
                                      {"x", kMargin + 24},
                                      {"y", y},
                                      {"font-family", kSans},
                                      {"font-size", 12},
                                      {"font-weight", "normal"},
                                      {"fill", colour},
                                      {"text-anchor", "start"}},
                                     line);
            }
        }
        return y;
    }

    int Legend(int y)
    {
        y += 16;
        int x = kMargin;
        // Each thread gets a swatch in its fill and ink, then its name.
        for (std::size_t thread = 0; thread < lesson_.Threads().size(); ++thread) {
            const auto id = static_cast<ThreadId>(thread);
            body_ += Element("rect",
                             {{"x", x},
                              {"y", y - 10},
                              {"width", 14},
                              {"height", 12},
                              {"fill", ThreadFill(id)},
                              {"stroke", ThreadInk(id)}});
            // "sort worker", or as the lesson calls it: "first transfer".
            std::string name = lesson_.Threads()[thread].called.empty()
                ? Cat(lesson_.ThreadName(id), " worker")
                : lesson_.Called(id);
            if (name.starts_with("the "))
                name.erase(0, 4);
            body_ += Text(x + 20, y, name, 12, kInk);
            // A thread with a lesson name advances by 32 + 7 px per character, but at least 120.
            // For example, a 16-character name advances 144 px.
            x += lesson_.Threads()[thread].called.empty()
                ? 120
                : std::max(120, 32 + 7 * static_cast<int>(name.size()));
        }
        // Samples of the read ring and the write square, then a 3 px line matching the stroke of a
        // preemption switch.
        body_ += ReadMark(x + 6, y - 4, kInk);
        body_ += Text(x + 16, y, "reads", 12, kInk);
        x += 64;
        body_ += WriteMark(x + 6, y - 4, kInk);
        body_ += Text(x + 16, y, lesson_.Words().writes, 12, kInk);
        x += 140;
        body_ += Element("polyline",
                         {{"points",
                           Cat(to_string(x), ",", to_string(y - 4), " ", to_string(x + 24), ",",
                               to_string(y - 4))},
                          {"stroke", kInk},
                          {"stroke-width", 3},
                          {"fill", "none"}});
        body_ += Text(x + 30, y, "preemption", 12, kInk);
        x += 110;
        // The lock sample appears only if some event takes a lock, and the wait sample only if the
        // run recorded waits.
        const bool locks = std::any_of(traced_.events.begin(), traced_.events.end(),
                                       [](const Event& e) { return e.locksTaken != 0; });
        if (locks) {
            body_ += Element(
                "rect",
                {{"x", x}, {"y", y - 11}, {"width", 5}, {"height", 14}, {"fill", "#555555"}});
            body_ += Text(x + 12, y, "holds the lock", 12, kInk);
            x += 120;
        }
        if (!traced_.waits.empty()) {
            body_ += Element("rect",
                             {{"x", x},
                              {"y", y - 11},
                              {"width", 20},
                              {"height", 14},
                              {"fill", "url(#waiting)"},
                              {"stroke", "#999999"}});
            body_ += Text(x + 26, y, "waits for the lock", 12, kInk);
        }
        return y + 6;
    }

    static std::string ReadMark(int x, int y, const char* colour)
    {
        return Element("circle",
                       {{"cx", x},
                        {"cy", y},
                        {"r", 4},
                        {"fill", "#ffffff"},
                        {"stroke", colour},
                        {"stroke-width", "1.5"}});
    }

    static std::string WriteMark(int x, int y, const char* colour)
    {
        return Element("rect",
                       {{"x", x - 4}, {"y", y - 4}, {"width", 8}, {"height", 8}, {"fill", colour}});
    }

    // The lanes' names and the columns' indices with the values they start
    // with.
    int ColumnHeads(int y)
    {
        // Lane names are centred over their lanes, with id lane-<thread name>.
        y += 16;
        for (std::size_t thread = 0; thread < lesson_.Threads().size(); ++thread) {
            const auto id = static_cast<ThreadId>(thread);
            body_ += TextElement("text",
                                 {{"class", "lane"},
                                  {"id", Cat("lane-", lesson_.ThreadName(id))},
                                  {"x", at_.LaneX(id) + kLaneWidth / 2},
                                  {"y", y + 8},
                                  {"font-family", kSans},
                                  {"font-size", 15},
                                  {"font-weight", "bold"},
                                  {"fill", ThreadInk(id)},
                                  {"text-anchor", "middle"}},
                                 lesson_.ThreadName(id));
        }
        // The cells' title sits centred above the column names.
        body_ += Text(at_.GridX() + at_.GridWidth() / 2, y - 2, lesson_.CellsTitle(), 12, kFaint,
                      "middle");
        y += 16;
        // Each column shows its cell name, then the value the cell starts with.
        for (int c = 0; c < at_.Columns(); ++c)
            body_ += Text(at_.ColumnCentre(c), y, lesson_.CellName(c), 12, kInk, "middle", "bold");
        y += 13;
        for (int c = 0; c < at_.Columns(); ++c)
            body_ +=
                Text(at_.ColumnCentre(c), y,
                     lesson_.ValueText(c, lesson_.Cells()[static_cast<std::size_t>(c)].initial), 10,
                     kFaint, "middle");
        return y + 2;
    }

    // Stripes behind every second column, from the heads to the values the
    // run ends with.
    void Columns(int top, int bottom)
    {
        // Stripes every even-numbered column, so alternate columns read apart down the whole
        // timeline.
        for (int c = 0; c < at_.Columns(); c += 2)
            background_ += Element("rect",
                                   {{"x", at_.GridX() + c * at_.ColumnWidth()},
                                    {"y", top},
                                    {"width", at_.ColumnWidth()},
                                    {"height", bottom - top},
                                    {"fill", "#000000"},
                                    {"fill-opacity", "0.05"}});
    }

    int Timeline(int y)
    {
        // The layout is kept in timeline_, because DrawLocks, DrawCause, BoundaryY, MarkAt and
        // StepMark all look up rows through it.
        timeline_ = LayOutTimeline(lesson_, traced_, causes_, y);
        const auto& rows = timeline_.rows;
        // Drawing order sets stacking: block fills, then lock bars and waits, then row labels and
        // marks, then causes and labels on top of those.
        for (const Block& block : timeline_.blocks)
            DrawBlock(block);
        DrawLocks();
        for (const Row& row : rows)
            DrawRow(row);
        for (std::size_t c = 0; c < causes_.size(); ++c)
            DrawCause(c);
        DrawStepLabels();
        // The switches last: their labels cross the columns, and stay
        // readable over a cause's arrow.
        for (std::size_t s = 1; s < timeline_.blocks.size(); ++s)
            DrawSwitch(timeline_.blocks[s - 1], timeline_.blocks[s]);
        return timeline_.bottom;
    }

    // Where no thread could go on: below each stuck thread's lane what it
    // waits for, and an arrow from it to the thread that holds that lock,
    // so that threads that wait for each other show as a cycle.
    int Stuck(int y)
    {
        // Without a deadlock this part draws nothing and keeps y.
        if (traced_.deadlock.empty())
            return y;
        const int top = y + 24;
        constexpr int kHeight = 38;
        body_ += Text(at_.GridX() + at_.GridWidth() / 2, top - 8,
                      "no thread can go on: each waits for ever", 11, kInk, "middle", "bold");
        // depth grows 10 px per arrow so each waits-for path runs along its own level. For
        // example, with three blocked threads the levels are 14, 24 and 34 px below the boxes.
        int depth = 14;
        for (const Blocked& blocked : traced_.deadlock) {
            const int x = at_.LaneX(blocked.thread);
            std::string box = Cat(Open("g", {{"class", "stuck"}}), ">\n");
            box += Element("rect",
                           {{"x", x},
                            {"y", top},
                            {"width", kLaneWidth},
                            {"height", kHeight},
                            {"rx", 4},
                            {"fill", "#ffffff"},
                            {"stroke", ThreadInk(blocked.thread)},
                            {"stroke-width", 2}});
            // A sleeping thread names its condition and draws no arrow, since it has no holder to
            // point at.
            const std::string waits = blocked.asleep
                ? Cat("sleeps on ", lesson_.ConditionName(blocked.id))
                : Cat("waits for ", lesson_.LockName(blocked.id));
            const std::string until = blocked.asleep
                ? std::string("until another notifies it")
                : Cat("which ", lesson_.Called(blocked.holder), " holds");
            box += Text(x + kLaneWidth / 2, top + 15,
                        Cat(lesson_.ThreadName(blocked.thread), " ", waits), 12,
                        ThreadInk(blocked.thread), "middle", "bold");
            box += Text(x + kLaneWidth / 2, top + 30, until, 11, kInk, "middle");
            body_ += box + "</g>\n";
            if (blocked.asleep)
                continue;
            // Below the boxes, from the waiter to the holder.
            const int from = x + kLaneWidth / 2 - 20;
            const int to = at_.LaneX(blocked.holder) + kLaneWidth / 2 + 20;
            const int bottom = top + kHeight;
            body_ += Element(
                "path",
                {{"class", "waits-for"},
                 {"d",
                  Cat("M", to_string(from), ",", to_string(bottom), " L", to_string(from), ",",
                      to_string(bottom + depth), " L", to_string(to), ",",
                      to_string(bottom + depth), " L", to_string(to), ",", to_string(bottom + 1))},
                 {"fill", "none"},
                 {"stroke", kInk},
                 {"stroke-width", "1.5"},
                 {"marker-end", "url(#arrow-waits)"}});
            depth += 10;
        }
        // The returned y clears the deepest arrow level.
        return top + kHeight + depth + 4;
    }

    void DrawBlock(const Block& block)
    {
        const ThreadId thread = block.stretch.thread;
        const int x = at_.LaneX(thread);
        // The block's rounded fill goes into background_ so rows and marks lie over it.
        background_ += Element("rect",
                               {{"class", Cat("stretch ", lesson_.ThreadName(thread))},
                                {"x", x},
                                {"y", block.top},
                                {"width", kLaneWidth},
                                {"height", block.bottom - block.top},
                                {"rx", 5},
                                {"fill", ThreadFill(thread)},
                                {"stroke", ThreadInk(thread)},
                                {"stroke-width", 1}});
        // A faint band across the columns, for the rows of this block.
        background_ += Element("rect",
                               {{"x", at_.GridX()},
                                {"y", block.top + kBlockHeader - 2},
                                {"width", at_.GridWidth()},
                                {"height", block.bottom - block.top - kBlockHeader},
                                {"fill", ThreadFill(thread)},
                                {"fill-opacity", "0.5"}});
        // The header names the thread and the stretch's steps.
        body_ += Text(x + 12, block.top + 13,
                      Cat(lesson_.ThreadName(thread), ", ",
                          StepsName(block.stretch.first, block.stretch.last)),
                      11, ThreadInk(thread), "start", "bold");
    }

    // The switch from one block to the next: a preemption, a wait for the
    // lock, or the end of a worker.
    void DrawSwitch(const Block& from, const Block& to)
    {
        // The switch is looked up by the step count just after the stretch's last step. For
        // example, a stretch ending at index 6 checks switches at 7 and is labelled "preempted
        // after step 7".
        const std::uint32_t after = static_cast<std::uint32_t>(from.stretch.last + 1);
        const bool preempted =
            std::any_of(schedule_.switches.begin(), schedule_.switches.end(),
                        [&](const Switch& s) { return s.preempts && s.step == after; });
        const ThreadId thread = from.stretch.thread;
        const auto wait =
            std::find_if(traced_.waits.begin(), traced_.waits.end(),
                         [&](const LockWait& w) { return w.thread == thread && w.from == after; });
        const Event& last = traced_.events[from.stretch.last];
        // From the lane's edge nearer the columns to the other lane's.
        const auto edge = [&](ThreadId lane) {
            // The path runs from 30 px inside the lane side that faces the columns.
            return Geometry::LeftOfColumns(lane) ? at_.LaneX(lane) + kLaneWidth - 30
                                                 : at_.LaneX(lane) + 30;
        };
        const int fromX = edge(thread);
        const int toX = edge(to.stretch.thread);
        const int y = to.switchY;
        const std::string name(lesson_.ThreadName(thread));
        std::string said;
        // Reasons are tried in this order: a preempting switch, a lock wait starting there, a last
        // event that sleeps on a condition, and otherwise the thread is done.
        if (preempted)
            said = Cat("preempted after step ", to_string(after));
        else if (wait != traced_.waits.end())
            said = Cat(name, " must wait for ", lesson_.LockName(wait->lock));
        else if (last.kind == Event::Wait)
            said = Cat(name, " sleeps on ", lesson_.ConditionName(last.index));
        else
            said = Cat(name, " is done");
        std::string mark = Cat(Open("g", {{"class", preempted ? "preemption" : "switch"}}), ">\n");
        // The path drops from the block's bottom to the switch line, crosses to the other lane,
        // and drops to the next block's top.
        mark += Element("path",
                        {{"d",
                          Cat("M", to_string(fromX), ",", to_string(from.bottom), " L",
                              to_string(fromX), ",", to_string(y), " L", to_string(toX), ",",
                              to_string(y), " L", to_string(toX), ",", to_string(to.top))},
                         {"fill", "none"},
                         {"stroke", preempted ? kInk : "#999999"},
                         {"stroke-width", preempted ? 3 : 1},
                         {"stroke-dasharray", preempted ? "none" : "4,3"}});
        // The label box's width is estimated at 7 px per character plus 12, and the box is centred
        // over the columns.
        const int width = static_cast<int>(said.size()) * 7 + 12;
        mark += Element("rect",
                        {{"x", at_.GridX() + at_.GridWidth() / 2 - width / 2},
                         {"y", y - 9},
                         {"width", width},
                         {"height", 17},
                         {"rx", 8},
                         {"fill", preempted ? kInk : "#ffffff"},
                         {"stroke", preempted ? kInk : "#999999"}});
        mark += Text(at_.GridX() + at_.GridWidth() / 2, y + 4, said, 11,
                     preempted ? "#ffffff" : kFaint, "middle", preempted ? "bold" : "normal");
        body_ += mark + "</g>\n";
    }

    // Where a step boundary (a step count) falls: at a switch, the middle
    // of the gap before the next block; else the top of its row.
    int BoundaryY(std::uint32_t count) const
    {
        // A count at or past the trace's end maps to the last block's bottom, or to 0 when there
        // are no blocks.
        if (count >= traced_.events.size())
            return timeline_.blocks.empty() ? 0 : timeline_.blocks.back().bottom;
        // A count that starts a block maps to its switch line, or to its top for the first block,
        // whose switchY is 0.
        for (const Block& block : timeline_.blocks)
            if (block.stretch.first == count)
                return block.switchY > 0 ? block.switchY : block.top;
        // Any other count maps to the top of the row holding that step.
        return timeline_.RowOf(count).top;
    }

    // The locks held, as bars at the lanes' inner edges, and the waits for
    // them, hatched.
    void DrawLocks()
    {
        // taken[w][l] remembers the step at which thread w last took lock l. The step that leaves
        // the lock draws a bar from that step's row to its own.
        std::array<std::array<std::size_t, kMaxLocks>, kMaxThreads> taken{};
        for (std::size_t i = 0; i < traced_.events.size(); ++i) {
            const Event& event = traced_.events[i];
            const std::size_t w = event.thread;
            for (int lock = 0; lock < kMaxLocks; ++lock) {
                const unsigned bit = 1u << static_cast<unsigned>(lock);
                const auto l = static_cast<std::size_t>(lock);
                if ((event.locksTaken & bit) != 0)
                    taken[w][l] = i;
                if ((event.locksLeft & bit) == 0)
                    continue;
                const int top = timeline_.RowOf(taken[w][l]).top + 2;
                const int bottom = timeline_.RowOf(i).top + kRowHeight - 2;
                // Bars sit 6 px apart from the lane's left edge, one slot per lock number.
                const int x = at_.LaneX(event.thread) + 3 + lock * 6;
                std::string bar = Cat(Open("g", {{"class", "lock-held"}}), ">\n");
                bar += TextElement("title", {},
                                   Cat(lesson_.ThreadName(event.thread), " holds ",
                                       lesson_.LockName(lock), ", ", StepsName(taken[w][l], i)));
                bar += Element("rect",
                               {{"x", x},
                                {"y", top},
                                {"width", 5},
                                {"height", bottom - top},
                                {"fill", "#555555"}});
                body_ += bar + "</g>\n";
            }
        }
        for (const LockWait& wait : traced_.waits) {
            const int top = BoundaryY(wait.from);
            // A wait that outlasts the run is clamped to the run's steps, so it ends at the
            // timeline's bottom.
            const std::uint32_t until = std::min(wait.until, traced_.steps);
            const int bottom = BoundaryY(until);
            // A wait whose boundaries fall at the same height draws nothing.
            if (bottom <= top)
                continue;
            const int x = at_.LaneX(wait.thread) + 8;
            std::string mark = Cat(Open("g", {{"class", "lock-wait"}}), ">\n");
            mark += Element("rect",
                            {{"x", x},
                             {"y", top},
                             {"width", kLaneWidth - 16},
                             {"height", bottom - top},
                             {"fill", "url(#waiting)"},
                             {"stroke", "#999999"},
                             {"stroke-dasharray", "4,3"}});
            const int middle = (top + bottom) / 2;
            // A white box behind the label keeps it readable over the hatching.
            mark += Element("rect",
                            {{"x", x + 20},
                             {"y", middle - 10},
                             {"width", kLaneWidth - 56},
                             {"height", 18},
                             {"fill", "#ffffff"}});
            // The label's steps run from the wait's start to the step before the one it waits
            // until.
            mark += Text(x + (kLaneWidth - 16) / 2, middle + 3,
                         Cat("waits for ", lesson_.LockName(wait.lock), ", ",
                             StepsName(wait.from, until - 1)),
                         11, kInk, "middle");
            body_ += mark + "</g>\n";
        }
    }

    void DrawRow(const Row& row)
    {
        // The row's thread is taken from its first step, because every step of a row belongs to
        // one stretch of one thread.
        const ThreadId thread = traced_.events[row.first].thread;
        body_ += Text(at_.LaneX(thread) + 16, row.top + 13, Shortened(row.label, kLabelChars), 11,
                      row.named ? kInk : "#333333", "start", row.named ? "bold" : "normal");
        if (row.named)
            return;  // its mark is the cause's
        // Reads and writes are merged per column. Several reads of one cell in a row give one
        // ring, left of the column's centre, and writes give one square to the right.
        std::vector<bool> reads(static_cast<std::size_t>(at_.Columns()), false);
        std::vector<bool> writes(static_cast<std::size_t>(at_.Columns()), false);
        for (std::size_t i = row.first; i <= row.last; ++i) {
            const Event& event = traced_.events[i];
            if (event.kind == Event::Read)
                reads[event.index] = true;
            else if (event.kind == Event::Write)
                writes[event.index] = true;
        }
        for (int c = 0; c < at_.Columns(); ++c) {
            const auto k = static_cast<std::size_t>(c);
            if (reads[k])
                body_ += ReadMark(at_.ColumnCentre(c) - 7, row.Middle(), ThreadInk(thread));
            if (writes[k])
                body_ += WriteMark(at_.ColumnCentre(c) + 7, row.Middle(), ThreadInk(thread));
        }
    }

    // A cause: its steps marked in its colour, with its badge in their
    // rows, and arrows where one of its steps feeds another.
    void DrawCause(std::size_t c)
    {
        const Cause& cause = causes_[c];
        const char* colour = CauseColour(cause.damage);
        const int number = static_cast<int>(c) + 1;
        // The group's id cause-<kind's picture name>, and its title with the cause's number, let a
        // cause be found by kind.
        std::string group = Cat(
            Open("g",
                 {{"class", "cause"}, {"id", Cat("cause-", lesson_.Kind(cause.damage).picture)}}),
            ">\n");
        group +=
            TextElement("title", {}, Cat(to_string(number), ". ", lesson_.Kind(cause.damage).name));
        // Arrows go first in the group, so the marks and badges cover their ends.
        group += Arrows(cause, colour, number);
        const auto& events = traced_.events;
        for (std::size_t k = 0; k < cause.steps.size(); ++k) {
            const std::size_t step = cause.steps[k];
            // Skips steps past the trace and any repeat within the cause, so each step gets one
            // badge per cause.
            if (step >= events.size() ||
                std::find(cause.steps.begin(), cause.steps.begin() + static_cast<std::ptrdiff_t>(k),
                          step) != cause.steps.begin() + static_cast<std::ptrdiff_t>(k))
                continue;
            const Row& row = timeline_.RowOf(step);
            const auto& namers = namers_.at(step);
            // rank is this cause's place among the causes naming the step. Each rank moves the
            // badge 19 px further left from the lane's right side; for example, rank 1 sits 33 px
            // in.
            const auto rank =
                static_cast<int>(std::find(namers.begin(), namers.end(), c) - namers.begin());
            const Event& event = events[step];
            const int laneX = at_.LaneX(event.thread);
            group += Badge(laneX + kLaneWidth - 14 - 19 * rank, row.Middle(), number, colour);
            if (rank > 0)
                continue;  // the first cause that names a step marks it
            group += StepMark(step, colour);
        }
        // Only causes for which the lesson gives a broken-into range get a bracket. It is shifted
        // 3 px per cause index so that different causes' brackets do not coincide.
        if (const auto brokenInto = lesson_.BrokenInto(cause))
            group += Bracket(*brokenInto, colour, static_cast<int>(c));
        body_ += group + "</g>\n";
    }

    // A dashed arrow from each step of the cause to the step that carries
    // its value on.
    std::string Arrows(const Cause& cause, const char* colour, int number) const
    {
        std::string arrows;
        for (const auto& [from, to] : lesson_.CarriedValues(cause)) {
            // The pairs index into the cause's steps. A pair whose target is out of range, or that
            // links a step to itself, is skipped.
            if (to >= cause.steps.size() || cause.steps[from] == cause.steps[to])
                continue;
            const auto [x1, y1] = MarkAt(cause.steps[from]);
            const auto [x2, y2] = MarkAt(cause.steps[to]);
            // The start is pulled 7 px toward the end and the end 9 px back toward the start, so
            // the line clears both marks and leaves room for the arrowhead. The sign follows the
            // arrow's direction.
            arrows += Element("line",
                              {{"x1", x1},
                               {"y1", y1 + 7 * (y2 > y1 ? 1 : -1)},
                               {"x2", x2},
                               {"y2", y2 - 9 * (y2 > y1 ? 1 : -1)},
                               {"stroke", colour},
                               {"stroke-width", 2},
                               {"stroke-dasharray", "6,3"},
                               {"marker-end", Cat("url(#arrow-", to_string(number), ")")}});
        }
        return arrows;
    }

    // The one mark of a step that a cause names, found by its number: a
    // ring for a read, a square for a write, a frame round an insertion.
    std::string StepMark(std::size_t step, const char* colour) const
    {
        const Event& event = traced_.events[step];
        const auto [x, y] = MarkAt(step);
        // The id counts steps from 1.
        const std::string id = Cat("step-", to_string(step + 1));
        if (event.kind == Event::Read)
            return Element("circle",
                           {{"id", id},
                            {"cx", x},
                            {"cy", y},
                            {"r", 7},
                            {"fill", "#ffffff"},
                            {"stroke", colour},
                            {"stroke-width", 3}});
        if (event.kind == Event::Write)
            return Element("rect",
                           {{"id", id},
                            {"x", x - 7},
                            {"y", y - 7},
                            {"width", 14},
                            {"height", 14},
                            {"fill", colour}});
        // A step that neither reads nor writes is framed across its whole row in the lane.
        const Row& row = timeline_.RowOf(step);
        return Element("rect",
                       {{"id", id},
                        {"x", at_.LaneX(event.thread) + 8},
                        {"y", row.top + 1},
                        {"width", kLaneWidth - 16},
                        {"height", kRowHeight - 2},
                        {"rx", 4},
                        {"fill", "none"},
                        {"stroke", colour},
                        {"stroke-width", 2}});
    }

    // Along the first worker's lane, from the step that opened what the
    // other broke into to the step that closed it.
    std::string Bracket(std::pair<std::size_t, std::size_t> brokenInto, const char* colour,
                        int shift) const
    {
        const ThreadId thread = traced_.events[brokenInto.first].thread;
        const bool left = Geometry::LeftOfColumns(thread);
        // The bracket stands 4 px outside the lane's side that faces the columns. Its end ticks
        // point 4 px back toward the lane.
        const int x = left ? at_.LaneX(thread) + kLaneWidth + 4 + 3 * shift
                           : at_.LaneX(thread) - 4 - 3 * shift;
        const int inward = left ? -4 : 4;
        const int top = timeline_.RowOf(brokenInto.first).Middle();
        const int bottom = timeline_.RowOf(brokenInto.second).Middle();
        return Element("path",
                       {{"d",
                         Cat("M", to_string(x + inward), ",", to_string(top), " L", to_string(x),
                             ",", to_string(top), " L", to_string(x), ",", to_string(bottom), " L",
                             to_string(x + inward), ",", to_string(bottom))},
                        {"fill", "none"},
                        {"stroke", colour},
                        {"stroke-width", 2}});
    }

    // Where a step's mark stands: in its element's column, or for an
    // insertion at the lane's edge beside the grid.
    std::pair<int, int> MarkAt(std::size_t step) const
    {
        const Event& event = traced_.events[step];
        const int y = timeline_.RowOf(step).Middle();
        // Steps without a cell are marked 6 px inside the grid's edge nearest the thread's lane.
        if (event.kind != Event::Read && event.kind != Event::Write)
            return {Geometry::LeftOfColumns(event.thread) ? at_.GridX() + 6
                                                          : at_.GridX() + at_.GridWidth() - 6,
                    y};
        return {at_.ColumnCentre(event.index), y};
    }

    // Beside each step a cause names: its value, and what it did in the
    // causes that name it.
    void DrawStepLabels()
    {
        // Only reads and writes get a label. Roles from all naming causes are joined, each role
        // name once.
        for (const auto& [step, namers] : namers_) {
            const Event& event = traced_.events[step];
            if (event.kind != Event::Read && event.kind != Event::Write)
                continue;
            std::string roles;
            for (const std::size_t c : namers) {
                const auto& all = causes_[c].roles;
                const auto& steps = causes_[c].steps;
                const auto k = static_cast<std::size_t>(
                    std::find(steps.begin(), steps.end(), step) - steps.begin());
                if (k < all.size() && roles.find(lesson_.RoleName(all[k])) == std::string::npos)
                    roles += Cat(roles.empty() ? "" : "; ", lesson_.RoleName(all[k]));
            }
            // A write shows its new value "over" the value it replaced.
            std::string said = lesson_.ValueText(event.index, event.value);
            if (event.kind == Event::Write)
                said += Cat(" over ", lesson_.ValueText(event.index, event.previous));
            if (!roles.empty())
                said += Cat(" (", roles, ")");
            const auto [x, y] = MarkAt(step);
            // Marks in the left half of the columns are labelled to their right, and those in the
            // right half to their left, so labels run toward the middle. The colour comes from the
            // first cause naming the step.
            const bool right = event.index < at_.Columns() / 2;
            body_ +=
                Text(right ? x + 12 : x - 12, y + 4, said, 11,
                     CauseColour(causes_[namers.front()].damage), right ? "start" : "end", "bold");
        }
    }

    int FinalValues(int y)
    {
        y += 14;
        body_ += Text(at_.GridX() - 8, y + 4, lesson_.Words().cellsAtEnd, 11, kFaint, "end");
        std::vector<std::string> values;
        // If any value text is longer than 5, odd columns drop 13 px so that neighbouring values
        // do not overlap, and the part grows by 17 px instead of 4.
        bool wide = false;
        for (int c = 0; c < at_.Columns(); ++c) {
            values.push_back(lesson_.ValueText(c, traced_.values[static_cast<std::size_t>(c)]));
            wide = wide || values.back().size() > 5;
        }
        for (int c = 0; c < at_.Columns(); ++c)
            body_ += Text(at_.ColumnCentre(c), y + (wide && c % 2 == 1 ? 13 : 0),
                          values[static_cast<std::size_t>(c)], 10, kInk, "middle");
        return y + (wide ? 17 : 4);
    }

    // The insertions that show a cause's damage, each with the cause's
    // number.
    using Marks = std::vector<std::pair<std::size_t, std::size_t>>;

    // What the run printed, each worker's text in its colour, the values
    // that show damage marked with the badge of their cause.
    int Output(int y)
    {
        y += 14;
        body_ += Text(kMargin, y, "It prints:", 13, kInk, "start", "bold");
        y += 6;
        // Pairs of an insertion's step and the index of the cause whose damage it shows.
        Marks shown;
        for (std::size_t c = 0; c < causes_.size(); ++c)
            for (const std::size_t insertion : lesson_.WhereShown(traced_, causes_[c]))
                shown.emplace_back(insertion, c);
        const std::string& output = traced_.output;
        // A text ending in the line end gives no empty last line, because the loop stops at the
        // text's size.
        for (std::size_t lineBegin = 0; lineBegin < output.size();) {
            std::size_t lineEnd = output.find(kLineEnd, lineBegin);
            if (lineEnd == std::string::npos)
                lineEnd = output.size();
            y = OutputLine(lineBegin, lineEnd, y, shown);
            lineBegin = lineEnd + kLineEnd.size();
        }
        return y;
    }

    static int OutputX(std::size_t column)
    {
        // Integer division rounds down. For example, column 148 lies 976 px right of kOutputLeft.
        return kOutputLeft + static_cast<int>(column) * kCharTenths / 10;
    }

    // One line of the output, from `top`, wrapped at kOutputColumns, and
    // the badges of its marks; the baseline of its last row.
    int OutputLine(std::size_t lineBegin, std::size_t lineEnd, int top, const Marks& shown)
    {
        std::string marks;
        std::string text;
        std::vector<std::size_t> marked;  // the causes of marks in this line
        // Draws each insertion that begins within this line in its thread's ink, with one mark for
        // each cause it shows.
        for (std::size_t i = 0; i < traced_.events.size(); ++i) {
            const Event& event = traced_.events[i];
            if (event.kind != Event::Insert || event.textBegin < lineBegin ||
                event.textBegin >= lineEnd)
                continue;
            std::vector<std::size_t> causes;
            for (const auto& [insertion, c] : shown)
                if (insertion == i)
                    causes.push_back(c);
            OutputPiece(event, lineBegin, lineEnd, top, causes, marks, text,
                        ThreadInk(event.thread));
            for (const std::size_t c : causes)
                if (std::find(marked.begin(), marked.end(), c) == marked.end())
                    marked.push_back(c);
        }
        // What the program's main thread printed after the threads, in ink.
        std::size_t threadsEnd = 0;
        // threadsEnd is the farthest end of any insertion. A line starting at or beyond it was
        // printed by none of the traced threads and is drawn whole in ink.
        for (const Event& event : traced_.events)
            if (event.kind == Event::Insert)
                threadsEnd = std::max<std::size_t>(threadsEnd, event.textEnd);
        if (lineBegin >= threadsEnd) {
            Event main;
            main.textBegin = static_cast<std::uint32_t>(lineBegin);
            main.textEnd = static_cast<std::uint32_t>(lineEnd);
            OutputPiece(main, lineBegin, lineEnd, top, {}, marks, text, kInk);
        }
        // The marks precede the text, so the highlight boxes lie under the characters.
        body_ += marks + text;
        // Badges go after the line's last row, and their baseline becomes the next line's top.
        return Badges(marked, lineEnd - lineBegin, top);
    }

    // One insertion of a line, cut where the line wraps: its text, and a
    // mark for each cause whose damage it shows.
    void OutputPiece(const Event& event, std::size_t lineBegin, std::size_t lineEnd, int top,
                     const std::vector<std::size_t>& causes, std::string& marks, std::string& text,
                     const char* ink) const
    {
        const std::string& output = traced_.output;
        // The piece is clipped to the line's end and cut at each wrap boundary. For example,
        // columns 140 to 159 split into 140–147 on the first row and 148–159 at the start of the
        // second.
        const std::size_t end = std::min<std::size_t>(event.textEnd, lineEnd);
        for (std::size_t at = event.textBegin; at < end;) {
            const std::size_t column = at - lineBegin;
            const std::size_t row = column / kOutputColumns;
            const std::size_t cut = std::min(end, lineBegin + (row + 1) * kOutputColumns);
            const int x = OutputX(column % kOutputColumns);
            const int baseline = top + kOutputLineHeight * static_cast<int>(row + 1);
            // Each cause gets a translucent box over each wrapped part, from the part's first
            // column to its cut plus 1 px on each side.
            for (const std::size_t c : causes) {
                marks +=
                    Element("rect",
                            {{"class", Cat("damaged ", lesson_.Kind(causes_[c].damage).picture)},
                             {"x", x - 1},
                             {"y", baseline - 12},
                             {"width", OutputX(cut - lineBegin) - x + 2},
                             {"height", 16},
                             {"rx", 3},
                             {"fill", CauseColour(causes_[c].damage)},
                             {"fill-opacity", "0.22"},
                             {"stroke", CauseColour(causes_[c].damage)},
                             {"stroke-width", 2}});
            }
            // A part holding only blanks draws no text and moves on to the cut.
            if (output.find_first_not_of(' ', at) >= cut) {
                at = cut;
                continue;  // blanks show as the space between pieces
            }
            text += TextElement("text",
                                {{"x", x},
                                 {"y", baseline},
                                 {"font-family", kMono},
                                 {"font-size", kOutputFontSize},
                                 {"fill", ink},
                                 {"xml:space", "preserve"}},
                                output.substr(at, cut - at));
            at = cut;
        }
    }

    // The badges after a line of `length` characters drawn from `top`,
    // with what the marks show; those that do not fit beside it go below.
    // The baseline of the last row.
    int Badges(const std::vector<std::size_t>& marked, std::size_t length, int top)
    {
        // The number of wrapped rows is rounded up, and is at least 1. For example, length 300
        // gives 3 rows with 4 columns on the last, so the badges start at OutputX(4) + 16.
        const std::size_t visual = length == 0 ? 1 : (length + kOutputColumns - 1) / kOutputColumns;
        const std::size_t lastColumns = length - (visual - 1) * kOutputColumns;
        int x = OutputX(length == 0 ? 0 : lastColumns) + 16;
        int baseline = top + kOutputLineHeight * static_cast<int>(visual);
        for (const std::size_t c : marked) {
            const char* colour = CauseColour(causes_[c].damage);
            const std::string& said = lesson_.Kind(causes_[c].damage).shown;
            const int width = 28 + static_cast<int>(said.size()) * 7;
            // A badge that would pass the right margin moves to a new row at the output's left
            // edge.
            if (x + width > at_.Width() - kMargin) {
                x = kOutputLeft + 16;
                baseline += kOutputLineHeight;
            }
            body_ += Badge(x, baseline - 4, static_cast<int>(c) + 1, colour);
            body_ += Text(x + 12, baseline, said, 11, colour, "start", "bold");
            x += width;
        }
        return baseline;
    }

    // The kind's colour string as a C string for the attribute.
    const char* CauseColour(int damage) const { return lesson_.Kind(damage).colour.c_str(); }

    const Lesson& lesson_;
    const std::string& title_;
    const Schedule& schedule_;
    const Outcome& traced_;
    const std::vector<Cause>& causes_;
    const Geometry at_;
    picture::Timeline timeline_;
    // Keyed by step, so DrawStepLabels visits the named steps in trace order.
    std::map<std::size_t, std::vector<std::size_t>> namers_;  // step: the causes naming it
    std::string background_;
    std::string body_;
};

}  // namespace

std::string Picture(const Lesson& lesson, const std::string& title, const Schedule& schedule,
                    const Outcome& traced, const std::vector<Cause>& causes)
{
    // A fresh Drawing for each call, since it accumulates the document's text as it draws.
    return Drawing(lesson, title, schedule, traced, causes).Draw();
}

}  // namespace racelab
