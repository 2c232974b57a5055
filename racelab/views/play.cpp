/*
 * Builds the play screen as a list of coloured text lines from the game's current Outcome.
 * PlayComposer appends sections in a fixed order: the heading, then either the help text alone or
 * the code panes, the cells, what each thread holds, the lock line, and finally the output,
 * messages and keys. Every line passes through Add, which cuts it to the width. The code panes and
 * the output each take the rows left over after what is above them and a reserve for what comes
 * below. A last trim removes overflow from just above the keys. The helpers wrap, indent and place
 * panes side by side while keeping each colour span over the text it colours.
 */
#include "views/play.h"

#include <algorithm>
#include <array>

#include "causes/words.h"

namespace racelab {

namespace {

using std::to_string;

// A plain line carries no span. Any other colour gets one span over the whole text.
ScreenLine Line(std::string text, Colour colour = Colour::Plain)
{
    ScreenLine line{std::move(text), {}};
    if (colour != Colour::Plain)
        line.spans.push_back({0, line.text.size(), colour});
    return line;
}

// A lock as a label names it: "lock", "lock 2", "account a's lock".
std::string LockLabel(const Lesson& lesson, int lock)
{
    // Drops a leading "the ", so "the lock" is labelled "lock".
    std::string name = lesson.LockName(lock);
    if (name.starts_with("the "))
        name.erase(0, 4);
    return name;
}

// "lock: held by THREAD", with the other locks where one holds them; or
// nothing while no lock has been taken or waited for.
std::string LockLine(const Lesson& lesson, const Outcome& outcome)
{
    // Replays every event's lock bits in trace order: taking a lock records its holder and leaving
    // it sets the holder back to -1. An event that both takes and leaves a lock leaves it free,
    // because the left bit is applied second.
    std::array<int, kMaxLocks> holder{};
    holder.fill(-1);
    // The line appears only if some wait was recorded or some event ever took or left a lock.
    // Otherwise the result is empty and Compose adds no line.
    bool locks = !outcome.waits.empty();
    for (const Event& event : outcome.events) {
        for (int lock = 0; lock < kMaxLocks; ++lock) {
            const unsigned bit = 1u << static_cast<unsigned>(lock);
            if ((event.locksTaken & bit) != 0)
                holder[static_cast<std::size_t>(lock)] = event.thread;
            if ((event.locksLeft & bit) != 0)
                holder[static_cast<std::size_t>(lock)] = -1;
            locks = locks || ((event.locksTaken | event.locksLeft) & bit) != 0;
        }
    }
    if (!locks)
        return {};
    std::string text;
    for (int lock = 0; lock < kMaxLocks; ++lock) {
        const int held = holder[static_cast<std::size_t>(lock)];
        // Lock 0 is shown whether free or held, and the other locks only while held. For example,
        // with lock 0 free and lock 1 free the text is "lock: free".
        if (lock > 0 && held < 0)
            continue;
        text += (lock == 0 ? "" : "; ") + LockLabel(lesson, lock) + ": ";
        text += held < 0 ? "free" : "held by " + lesson.Called(static_cast<ThreadId>(held));
    }
    return text;
}

// The output so far as its lines, each thread's text in its colour.
std::vector<ScreenLine> OutputLines(const Outcome& outcome)
{
    // Starts with one empty line so the first insertion has a line to append to. An insertion that
    // IsLineEnd reports starts a new line, and its own text is not added.
    std::vector<ScreenLine> output{ScreenLine{}};
    for (const Event& event : outcome.events) {
        if (event.kind != Event::Insert)
            continue;
        const std::string text = InsertedText(outcome, event);
        if (IsLineEnd(outcome, event)) {
            output.emplace_back();
            continue;
        }
        ScreenLine& line = output.back();
        line.spans.push_back(
            {line.text.size(), line.text.size() + text.size(), ThreadColour(event.thread)});
        line.text += text;
    }
    return output;
}

// Lines indented by two blanks, a long one going on in the lines below.
std::vector<ScreenLine> Indented(const std::vector<ScreenLine>& lines, std::size_t width)
{
    std::vector<ScreenLine> shown;
    for (const ScreenLine& line : lines) {
        // Runs at least once, so an empty line still shows. It steps by width - 2 so that each
        // part plus the two-blank indent fits the width. For example, at width 40 an 80-character
        // line becomes parts at 0, 38 and 76: three screen lines.
        for (std::size_t at = 0; at == 0 || at < line.text.size(); at += width - 2) {
            ScreenLine part{"  " + line.text.substr(at, width - 2), {}};
            for (const Span& span : line.spans) {
                // Clips each span to this part and shifts it by -at + 2 for the indent. A span
                // that misses the part is dropped.
                const std::size_t begin = std::max(span.begin, at);
                const std::size_t end = std::min(span.end, at + width - 2);
                if (begin < end)
                    part.spans.push_back({begin - at + 2, end - at + 2, span.colour});
            }
            shown.push_back(part);
            // An empty line gives exactly one indented blank line.
            if (line.text.empty())
                break;
        }
    }
    return shown;
}

// Panes side by side, each cut or padded to its width.
std::vector<ScreenLine> SideBySide(const std::vector<std::vector<ScreenLine>>& panes,
                                   std::size_t paneWidth)
{
    std::vector<ScreenLine> lines;
    // The tallest pane sets the number of rows. Shorter panes are padded with blank text.
    std::size_t rows = 0;
    for (const auto& pane : panes)
        rows = std::max(rows, pane.size());
    for (std::size_t row = 0; row < rows; ++row) {
        ScreenLine line;
        for (std::size_t p = 0; p < panes.size(); ++p) {
            const std::size_t begin = line.text.size();
            std::string text = row < panes[p].size() ? panes[p][row].text : "";
            // Each pane's text is padded or cut to paneWidth. Two blanks separate the panes, with
            // none after the last.
            text.resize(paneWidth, ' ');
            line.text += text + (p + 1 < panes.size() ? "  " : "");
            if (row < panes[p].size())
                for (const Span& span : panes[p][row].spans)
                    line.spans.push_back(
                        {begin + span.begin, begin + std::min(span.end, paneWidth), span.colour});
        }
        lines.push_back(line);
    }
    return lines;
}

// The screen, composed top to bottom and cut to its size.
class PlayComposer {
public:
    // Width and height are raised to at least 40 and 12, the least size that play.h promises.
    PlayComposer(const Game& game, std::size_t width, std::size_t height)
        : game_(game), lesson_(game.Played()), now_(game.Now()),
          width_(std::max<std::size_t>(width, 40)), height_(std::max<std::size_t>(height, 12))
    {
    }

    Screen Compose()
    {
        Heading();
        // The help replaces everything below the heading.
        if (game_.HelpShown()) {
            HelpText();
            return screen_;
        }
        Code();
        Cells();
        for (std::size_t thread = 0; thread < lesson_.Threads().size(); ++thread)
            ThreadHolds(static_cast<ThreadId>(thread));
        // The lock line is added only when LockLine gives text.
        if (const std::string lock = LockLine(lesson_, now_); !lock.empty())
            Add(Line(lock, Colour::Lock));
        OutputAndMessages();
        return screen_;
    }

private:
    // A line, cut to the screen's width.
    void Add(ScreenLine line)
    {
        // Cuts an overlong line and its spans' ends to the width, so no span points past the text.
        if (line.text.size() > width_) {
            line.text.resize(width_);
            for (Span& span : line.spans)
                span.end = std::min(span.end, width_);
        }
        screen_.push_back(std::move(line));
    }

    void Heading()
    {
        std::string steps = "   steps " + to_string(now_.steps);
        // " of N" is added only when the lesson knows its total number of steps.
        if (const auto total = lesson_.TotalSteps())
            steps += " of " + to_string(*total);
        Add(Line("racelab play " + game_.Program() + ": " +
                     std::string(game_.PlayedVariant().title) + "   preemptions " +
                     to_string(now_.schedule.Preemptions()) + steps,
                 Colour::Title));
        // Challenge() counts from 0, so it is shown from 1.
        Add(Line("Challenge " + to_string(game_.Challenge() + 1) + " of " +
                 to_string(game_.Challenges()) + ": " + game_.Task()));
    }

    void HelpText()
    {
        Add(Line(""));
        for (const std::string& text : game_.Help())
            for (const std::string& part : Wrapped(text, width_))
                Add(Line(part));
        Add(Line(""));
        Add(Line(KeyLine(game_.Keys()), Colour::Dim));
    }

    // Each thread's function with the line of its next step marked; side
    // by side where the screen is wide, else one above the other, around
    // the marked line.
    void Code()
    {
        const std::size_t threads = lesson_.Threads().size();
        // Panes go side by side only if each thread gets 75 columns. For example, two threads need
        // a width of at least 150.
        const bool sideBySide = width_ >= 75 * threads;
        const std::size_t fixed = 12;  // the lines below the code, at least
        // The room left after what is already on screen and 12 reserved lines for what follows.
        // When the screen is already that full, it falls back to 4.
        const std::size_t room =
            height_ > screen_.size() + fixed ? height_ - screen_.size() - fixed : 4;
        // One line of each pane is its heading. Side by side, each pane gets room - 1 lines;
        // stacked panes share the room. For example, with height 40, 2 lines on screen and 2
        // stacked threads: room 26, so 26 / 2 - 1 = 12 lines each, and never fewer than 3.
        const std::size_t paneLines =
            std::max<std::size_t>(3, sideBySide ? room - 1 : room / threads - 1);
        std::vector<std::vector<ScreenLine>> panes;
        for (std::size_t thread = 0; thread < threads; ++thread)
            panes.push_back(Pane(static_cast<ThreadId>(thread), paneLines));
        if (sideBySide) {
            // Each pane is width / threads - 1 wide, leaving space for the gaps between panes.
            for (ScreenLine& line : SideBySide(panes, width_ / threads - 1))
                Add(std::move(line));
            return;
        }
        for (const auto& pane : panes)
            for (const ScreenLine& line : pane)
                Add(line);
    }

    // Where a thread stands: the line of its body, and for a thread that
    // cannot go on, what it waits for.
    std::string PaneHeading(ThreadId thread, const NextStep& next, const Function& function) const
    {
        const std::string name(lesson_.ThreadName(thread));
        // A thread waiting for a lock names the lock and its holder. A thread asleep names its
        // condition. Any other thread shows the body line it stands at.
        if (next.lock >= 0)
            return name + " waits for " + lesson_.LockName(next.lock) + ", held by " +
                lesson_.Called(next.holder) + ", in " + function.name + ":";
        if (next.asleep)
            return name + " sleeps on " + lesson_.ConditionName(next.index) + ", in " +
                function.name + ":";
        // The body's line that calls the helper, or the step's own.
        const CodePlace bodyPlace = next.call.line != 0 ? next.call : next.place;
        const Function* body = lesson_.Code().At(bodyPlace);
        if (body == nullptr)
            return name + ", in " + function.name + ":";
        std::string call = body->lines[body->LineOf(bodyPlace)];
        // Strips the leading blanks from the shown source line.
        call.erase(0, call.find_first_not_of(' '));
        return name + ", in " + body->name + ": " + call;
    }

    // A thread's pane: where it is, then `paneLines` lines of its function
    // around the line of its next step, or of where it waits.
    std::vector<ScreenLine> Pane(ThreadId thread, std::size_t paneLines) const
    {
        const auto& next = now_.next[thread];
        const Colour colour = ThreadColour(thread);
        // A thread with no next step is done and gets a one-line pane.
        if (!next)
            return {Line(std::string(lesson_.ThreadName(thread)) + ": done", colour)};
        const Function* function = lesson_.Code().At(next->place);
        // A step outside the lesson's code gets one line that tells what the thread holds.
        if (function == nullptr)
            return {Line(std::string(lesson_.ThreadName(thread)) + ": " +
                             lesson_.Holds(now_, thread, *next),
                         colour)};
        std::vector<ScreenLine> pane{Line(PaneHeading(thread, *next, *function), colour)};
        const std::size_t at = function->LineOf(next->place);
        const std::size_t first = at > paneLines / 2 ? at - paneLines / 2 : 0;
        for (std::size_t i = first; i < function->lines.size() && i < first + paneLines; ++i) {
            const bool marked = i == at;
            pane.push_back(Line(std::string(marked ? "> " : "  ") + function->lines[i],
                                marked ? Colour::Marked : Colour::Plain));
        }
        return pane;
    }

    // The cells, those that a thread writes next in its colour.
    void Cells()
    {
        const std::string label(lesson_.Words().cellsLine);
        std::string cells = label + " ";
        // Continuation lines start with blanks as wide as the label, so the cells line up beneath
        // the first line's.
        const std::string indent(cells.size(), ' ');
        std::vector<Span> spans;
        for (std::size_t i = 0; i < lesson_.Cells().size(); ++i) {
            const int cell = static_cast<int>(i);
            // A cell beyond the recorded values is shown with value 0.
            const std::string item = " " + lesson_.CellName(cell) + " " +
                lesson_.ValueText(cell, now_.values.size() > i ? now_.values[i] : 0);
            // Before an item that would pass the width, the line so far is emitted with its spans
            // and a new indented line begins.
            if (cells.size() + item.size() > width_) {
                Add({cells, spans});
                cells = indent;
                spans.clear();
            }
            for (std::size_t thread = 0; thread < lesson_.Threads().size(); ++thread) {
                const auto& next = now_.next[thread];
                // Colours the item for each thread whose next step writes this cell and is not
                // asleep. The span starts after the item's leading blank. Two such threads give
                // overlapping spans on the same item.
                if (next && next->kind == Event::Write && next->index == i && !next->asleep)
                    spans.push_back({cells.size() + 1, cells.size() + item.size(),
                                     ThreadColour(static_cast<ThreadId>(thread))});
            }
            cells += item;
        }
        Add({cells, spans});
    }

    void ThreadHolds(ThreadId thread)
    {
        const auto& next = now_.next[thread];
        if (!next)
            return;
        const std::string name(lesson_.ThreadName(thread));
        // Only the thread's name takes its colour.
        Add({name + " " + lesson_.Holds(now_, thread, *next),
             {{0, name.size(), ThreadColour(thread)}}});
    }

    // As much of the output as fits above the messages and the keys, its
    // last lines; then the messages and the keys at the foot.
    void OutputAndMessages()
    {
        Add(Line(std::string(lesson_.Words().outputLegend), Colour::Dim));
        // The whole output is indented and wrapped first, so the count of lines that fit is known
        // before any is added.
        const std::vector<ScreenLine> shown = Indented(OutputLines(now_), width_);
        std::vector<ScreenLine> messages;
        for (const Message& message : game_.Messages())
            for (const std::string& part : Wrapped(message.text, width_))
                messages.push_back(Line(
                    part, message.tone == Message::Tone::Won ? Colour::Damage : Colour::Plain));
        const auto keys = Wrapped(KeyLine(game_.Keys()), width_);
        const std::size_t below = messages.size() + keys.size();
        // The rows left for output after what is above it and the messages and keys below. When
        // none are left it falls back to 1, so the output's last line still shows.
        const std::size_t left =
            height_ > screen_.size() + below ? height_ - screen_.size() - below : 1;
        // Keeps the last `left` output lines, dropping the oldest.
        for (std::size_t i = shown.size() > left ? shown.size() - left : 0; i < shown.size(); ++i)
            Add(shown[i]);
        for (ScreenLine& line : messages)
            Add(std::move(line));
        // Pads with blank lines so the keys sit at the foot of the screen.
        while (screen_.size() + keys.size() < height_)
            Add(Line(""));
        for (const std::string& part : keys)
            Add(Line(part, Colour::Dim));
        if (screen_.size() > height_)
            screen_.erase(screen_.begin() + static_cast<std::ptrdiff_t>(height_ - keys.size()),
                          screen_.end() - static_cast<std::ptrdiff_t>(keys.size()));
    }

    const Game& game_;
    const Lesson& lesson_;
    const Outcome& now_;
    const std::size_t width_;
    const std::size_t height_;
    Screen screen_;
};

}  // namespace

// Groups are separated by two blanks and a group's keys by "/". For example, keys {"a", "b"} doing
// "step" give "a/b step".
std::string KeyLine(const std::vector<KeyGroup>& keys)
{
    std::string line;
    for (const KeyGroup& group : keys) {
        if (!line.empty())
            line += "  ";
        for (std::size_t i = 0; i < group.keys.size(); ++i)
            line += std::string(i == 0 ? "" : "/") + group.keys[i];
        line += " " + group.does;
    }
    return line;
}

Screen PlayScreen(const Game& game, std::size_t width, std::size_t height)
{
    // A fresh composer for each call, since the composer accumulates its lines as it goes.
    return PlayComposer(game, width, height).Compose();
}

}  // namespace racelab
