#include "views/play.h"

#include <algorithm>
#include <array>

#include "causes/words.h"
#include "execution/source_lines.h"
#include "printed_lines.h"

namespace racelab {

namespace {

using std::to_string;

ScreenLine Line(std::string text, Colour colour = Colour::Plain)
{
    ScreenLine line{std::move(text), {}};
    if (colour != Colour::Plain)
        line.spans.push_back({0, line.text.size(), colour});
    return line;
}

Colour ColourOf(Worker worker)
{
    return worker == Worker::Sort ? Colour::Sort : Colour::Multiply;
}

// The steps each worker has taken.
std::array<std::size_t, 2> StepsTaken(const Outcome& outcome)
{
    std::array<std::size_t, 2> taken{};
    for (const Event& event : outcome.events)
        ++taken[Slot(event.worker)];
    return taken;
}

// The worker's last reads, newest first.
std::vector<const Event*> LastReads(const Outcome& outcome, Worker worker, std::size_t count)
{
    std::vector<const Event*> reads;
    for (auto at = outcome.events.rbegin(); at != outcome.events.rend() && reads.size() < count;
         ++at) {
        if (at->worker != worker)
            continue;
        if (at->kind != Event::Read)
            break;
        reads.push_back(&*at);
    }
    return reads;
}

// What the worker holds of the array and will do next: "holds 8 from [6],
// will write 16 to [6]".
std::string Holds(const Outcome& outcome, Worker worker, const NextStep& next)
{
    const auto reads = LastReads(outcome, worker, 2);
    std::string holds;
    if (next.kind == Event::Write && !reads.empty()) {
        holds = "holds";
        for (auto read = reads.rbegin(); read != reads.rend(); ++read)
            holds += (read == reads.rbegin() ? " " : " and ") + to_string((*read)->value) +
                " from " + Cell((*read)->index);
        holds += ", will write " + to_string(next.value) + " to " + Cell(next.index);
    } else if (next.kind == Event::Insert && !reads.empty() && next.text != " " &&
               next.text != "\n") {
        holds = "read " + to_string(reads.front()->value) + " from " + Cell(reads.front()->index) +
            ", will print it";
    } else if (next.kind == Event::Read && !reads.empty()) {
        holds = "read " + to_string(reads.front()->value) + " from " + Cell(reads.front()->index) +
            ", will read " + Cell(next.index) + " to compare";
    } else if (next.kind == Event::Read) {
        holds = "will read " + Cell(next.index);
    } else if (next.kind == Event::Write) {
        holds = "will write " + to_string(next.value) + " to " + Cell(next.index);
    } else {
        holds = next.text == "\n" ? "will end its line" : "will print \"" + next.text + "\"";
    }
    if (next.waits)
        holds +=
            "; waits for the lock, which the " + std::string(WorkerName(Other(worker))) + " holds";
    return holds;
}

// "lock: held by the sort", with the second lock where one is in use; or
// nothing while no lock has been taken or waited for.
std::string LockLine(const Outcome& outcome)
{
    std::array<int, kMaxLocks> holder{-1, -1};
    bool locks = !outcome.waits.empty();
    for (const Event& event : outcome.events) {
        for (int lock = 0; lock < kMaxLocks; ++lock) {
            const unsigned bit = 1u << static_cast<unsigned>(lock);
            if ((event.locksTaken & bit) != 0)
                holder[static_cast<std::size_t>(lock)] = static_cast<int>(event.worker);
            if ((event.locksLeft & bit) != 0)
                holder[static_cast<std::size_t>(lock)] = -1;
            locks = locks || ((event.locksTaken | event.locksLeft) & bit) != 0;
        }
    }
    if (!locks)
        return {};
    std::string text = "lock:";
    for (int lock = 0; lock < kMaxLocks; ++lock) {
        const int held = holder[static_cast<std::size_t>(lock)];
        if (lock == 1 && held < 0)
            continue;
        text += lock == 0 ? " " : "; lock 2: ";
        text +=
            held < 0 ? "free" : std::string("held by the ") + WorkerName(static_cast<Worker>(held));
    }
    return text;
}

// The output so far as its lines, each worker's text in its colour.
std::vector<ScreenLine> OutputLines(const Outcome& outcome)
{
    std::vector<ScreenLine> output{ScreenLine{}};
    for (const Event& event : outcome.events) {
        if (event.kind != Event::Insert)
            continue;
        const std::string text =
            outcome.output.substr(event.textBegin, event.textEnd - event.textBegin);
        if (text == printed::kLineEnd) {
            output.emplace_back();
            continue;
        }
        ScreenLine& line = output.back();
        line.spans.push_back(
            {line.text.size(), line.text.size() + text.size(), ColourOf(event.worker)});
        line.text += text;
    }
    return output;
}

// Lines indented by two blanks, a long one going on in the lines below.
std::vector<ScreenLine> Indented(const std::vector<ScreenLine>& lines, std::size_t width)
{
    std::vector<ScreenLine> shown;
    for (const ScreenLine& line : lines) {
        for (std::size_t at = 0; at == 0 || at < line.text.size(); at += width - 2) {
            ScreenLine part{"  " + line.text.substr(at, width - 2), {}};
            for (const Span& span : line.spans) {
                const std::size_t begin = std::max(span.begin, at);
                const std::size_t end = std::min(span.end, at + width - 2);
                if (begin < end)
                    part.spans.push_back({begin - at + 2, end - at + 2, span.colour});
            }
            shown.push_back(part);
            if (line.text.empty())
                break;
        }
    }
    return shown;
}

// Two panes side by side, each cut or padded to its width.
std::vector<ScreenLine> SideBySide(const std::array<std::vector<ScreenLine>, 2>& panes,
                                   std::size_t paneWidth)
{
    std::vector<ScreenLine> lines;
    const std::size_t rows = std::max(panes[0].size(), panes[1].size());
    for (std::size_t row = 0; row < rows; ++row) {
        ScreenLine line;
        for (std::size_t p = 0; p < 2; ++p) {
            const std::size_t begin = line.text.size();
            std::string text = row < panes[p].size() ? panes[p][row].text : "";
            text.resize(paneWidth, ' ');
            line.text += text + (p == 0 ? "  " : "");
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
    PlayComposer(const Game& game, std::size_t width, std::size_t height)
        : game_(game), now_(game.Now()), width_(std::max<std::size_t>(width, 40)),
          height_(std::max<std::size_t>(height, 12))
    {
    }

    Screen Compose()
    {
        Heading();
        if (game_.HelpShown()) {
            HelpText();
            return screen_;
        }
        Code();
        Array();
        for (const Worker worker : {Worker::Sort, Worker::Multiply})
            WorkerHolds(worker);
        if (const std::string lock = LockLine(now_); !lock.empty())
            Add(Line(lock, Colour::Lock));
        OutputAndMessages();
        return screen_;
    }

private:
    // A line, cut to the screen's width.
    void Add(ScreenLine line)
    {
        if (line.text.size() > width_) {
            line.text.resize(width_);
            for (Span& span : line.spans)
                span.end = std::min(span.end, width_);
        }
        screen_.push_back(std::move(line));
    }

    void Heading()
    {
        Add(Line("racelab play " + game_.Program() + ": " + std::string(game_.Played().title) +
                     "   preemptions " + to_string(now_.schedule.preemptions.size()) + "   steps " +
                     to_string(now_.steps) + " of " +
                     to_string(StepsOf(Worker::Sort) + StepsOf(Worker::Multiply)),
                 Colour::Title));
        Add(Line("Challenge " + to_string(game_.Challenge() + 1) + " of " +
                 to_string(Game::Challenges()) + ": " + game_.Task()));
    }

    void HelpText()
    {
        Add(Line(""));
        for (const std::string& text : game_.Help())
            for (const std::string& part : Wrapped(text, width_))
                Add(Line(part));
        Add(Line(""));
        Add(Line(kPlayKeys, Colour::Dim));
    }

    // Each worker's function with the line of its next step marked; side
    // by side where the screen is wide, else one above the other, around
    // the marked line.
    void Code()
    {
        const bool sideBySide = width_ >= 150;
        const std::size_t fixed = 12;  // the lines below the code, at least
        const std::size_t room =
            height_ > screen_.size() + fixed ? height_ - screen_.size() - fixed : 4;
        const std::size_t paneLines =
            std::max<std::size_t>(3, sideBySide ? room - 1 : room / 2 - 1);
        const auto taken = StepsTaken(now_);
        std::array<std::vector<ScreenLine>, 2> panes;
        for (const Worker worker : {Worker::Sort, Worker::Multiply})
            panes[Slot(worker)] = Pane(worker, taken[Slot(worker)], paneLines);
        if (sideBySide) {
            for (ScreenLine& line : SideBySide(panes, width_ / 2 - 1))
                Add(std::move(line));
            return;
        }
        for (const auto& pane : panes)
            for (const ScreenLine& line : pane)
                Add(line);
    }

    // A worker's pane: where it is, then `paneLines` lines of its function
    // around the line of its next step, or of the guard it waits at.
    std::vector<ScreenLine> Pane(Worker worker, std::size_t taken, std::size_t paneLines) const
    {
        const auto& next = now_.next[Slot(worker)];
        const std::string name(WorkerName(worker));
        if (!next)
            return {Line(name + ": done", ColourOf(worker))};
        CodeLocation at = Locate(worker, taken);
        std::string heading;
        if (next->waits) {
            at = WaitingAt(at, game_.Played().locked);
            heading = name + " waits for the lock, held by the " + WorkerName(Other(worker)) +
                ", in " + std::string(at.function) + ":";
        } else {
            // The body's line that calls the function, as where the worker is.
            std::string call = SourceOf(at.body).lines[at.bodyLine];
            call.erase(0, call.find_first_not_of(' '));
            heading = name + ", in " + std::string(at.body) + ": " + call;
        }
        std::vector<ScreenLine> pane{Line(heading, ColourOf(worker))};
        const Function& function = SourceOf(at.function);
        const std::size_t first = at.line > paneLines / 2 ? at.line - paneLines / 2 : 0;
        for (std::size_t i = first; i < function.lines.size() && i < first + paneLines; ++i) {
            const bool marked = i == at.line;
            pane.push_back(Line(std::string(marked ? "> " : "  ") + function.lines[i],
                                marked ? Colour::Marked : Colour::Plain));
        }
        return pane;
    }

    // The array, the elements that a worker writes next in its colour.
    void Array()
    {
        std::string array = "array ";
        std::vector<Span> spans;
        for (std::size_t i = 0; i < kArraySize; ++i) {
            std::string item(1, ' ');
            item += Cell(static_cast<int>(i)) + " " + to_string(now_.values[i]);
            if (array.size() + item.size() > width_) {
                Add({array, spans});
                array = "      ";
                spans.clear();
            }
            for (const Worker worker : {Worker::Sort, Worker::Multiply}) {
                const auto& next = now_.next[Slot(worker)];
                if (next && next->kind == Event::Write && next->index == i)
                    spans.push_back(
                        {array.size() + 1, array.size() + item.size(), ColourOf(worker)});
            }
            array += item;
        }
        Add({array, spans});
    }

    void WorkerHolds(Worker worker)
    {
        const auto& next = now_.next[Slot(worker)];
        if (!next)
            return;
        const std::string name(WorkerName(worker));
        Add({name + " " + Holds(now_, worker, *next), {{0, name.size(), ColourOf(worker)}}});
    }

    // As much of the output as fits above the messages and the keys, its
    // last lines; then the messages and the keys at the foot.
    void OutputAndMessages()
    {
        Add(Line("output so far (the sort's text and multiply's in their colours):", Colour::Dim));
        const std::vector<ScreenLine> shown = Indented(OutputLines(now_), width_);
        std::vector<ScreenLine> messages;
        for (const Message& message : game_.Messages())
            for (const std::string& part : Wrapped(message.text, width_))
                messages.push_back(Line(
                    part, message.tone == Message::Tone::Won ? Colour::Damage : Colour::Plain));
        const auto keys = Wrapped(kPlayKeys, width_);
        const std::size_t below = messages.size() + keys.size();
        const std::size_t left =
            height_ > screen_.size() + below ? height_ - screen_.size() - below : 1;
        for (std::size_t i = shown.size() > left ? shown.size() - left : 0; i < shown.size(); ++i)
            Add(shown[i]);
        for (ScreenLine& line : messages)
            Add(std::move(line));
        while (screen_.size() + keys.size() < height_)
            Add(Line(""));
        for (const std::string& part : keys)
            Add(Line(part, Colour::Dim));
        if (screen_.size() > height_)
            screen_.erase(screen_.begin() + static_cast<std::ptrdiff_t>(height_ - keys.size()),
                          screen_.end() - static_cast<std::ptrdiff_t>(keys.size()));
    }

    const Game& game_;
    const Outcome& now_;
    const std::size_t width_;
    const std::size_t height_;
    Screen screen_;
};

}  // namespace

Screen PlayScreen(const Game& game, std::size_t width, std::size_t height)
{
    return PlayComposer(game, width, height).Compose();
}

}  // namespace racelab
