#include "views/play.h"

#include <algorithm>
#include <fstream>

#include "causes/telling.h"
#include "causes/words.h"
#include "execution/schedule_file.h"
#include "execution/source_lines.h"
#include "search/explorer.h"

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

}  // namespace

Game::Game(std::string program, const Placement& placement, std::string savePath)
    : program_(std::move(program)), placement_(placement), savePath_(std::move(savePath)),
      execution_(placement.bodies)
{
    for (const Damage damage : kDamageByLesson)
        challenges_.push_back({damage, KindOf(damage).challenge.c_str()});
    Replay();
    message_ = {"You are the scheduler: choose who takes the next step. Challenge: " +
                std::string(challenges_[0].task) + "."};
}

void Game::Replay()
{
    RunOptions options;
    options.choices = &choices_;
    options.trace = true;
    execution_.Run({}, options, outcome_);
    causes_ = Ended() ? FindCauses(placement_.bodies, outcome_) : std::vector<Cause>{};
}

bool Game::Step(Worker worker)
{
    const auto& next = outcome_.next[Slot(worker)];
    if (!next || next->waits)
        return false;
    choices_.push_back(worker);
    Replay();
    return true;
}

void Game::StepUntil(Worker worker, bool toInsertion)
{
    while (outcome_.next[Slot(worker)]) {
        const bool insertion = outcome_.next[Slot(worker)]->kind == Event::Insert;
        if (!Step(worker) || (toInsertion && insertion))
            break;
    }
}

void Game::SearchFewest() const
{
    if (searched_ > 0)
        return;
    // The fewest preemptions for each kind: every schedule where the lock
    // makes them few enough, else up to two preemptions.
    fewest_.fill(-1);
    ExploreOptions options;
    for (int k = 1; k <= 3; ++k) {
        options.maxPreemptions = k;
        const Explored explored = Explore(placement_.bodies, options);
        searched_ = k;
        searchedAll_ = explored.complete;
        for (int kind = 0; kind < kDamageKinds; ++kind)
            if (fewest_[static_cast<std::size_t>(kind)] < 0)
                for (int j = 0; j <= k; ++j)
                    if (explored.DamagedUpTo(static_cast<Damage>(kind), j) > 0) {
                        fewest_[static_cast<std::size_t>(kind)] = j;
                        break;
                    }
        if (explored.complete || explored.SchedulesUpTo(k) > 5000 ||
            std::all_of(fewest_.begin(), fewest_.end(), [](int f) { return f >= 0; }))
            break;
    }
}

int Game::Fewest(Damage damage) const
{
    SearchFewest();
    return fewest_[static_cast<std::size_t>(damage)];
}

std::string Game::WhyNoSchedule(Damage damage) const
{
    SearchFewest();
    std::string why = std::string("No schedule of these workers (") +
        std::string(placement_.title) + ") can " + challenges_[challenge_].task + ": ";
    if (searchedAll_)
        why += std::string("racelab explores every schedule there is, and none shows ") +
            DamageText(damage) + ".";
    else
        why += "none with at most " + to_string(searched_) +
            " preemptions shows it, and racelab "
            "explore --lock " +
            std::string(placement_.name) + " looks further.";
    if (placement_.name == "whole")
        why += " The lock keeps the sort's block (its two lines and the sort) and the multiply "
               "block (the doublings and its last line) apart: one is done before the other "
               "begins, so neither sees the other's work half done.";
    return why;
}

bool Game::Won() const
{
    return Ended() && outcome_.damage.Has(challenges_[challenge_].damage);
}

void Game::Judge()
{
    const Challenge& challenge = challenges_[challenge_];
    if (!Ended())
        return;
    const std::size_t preemptions = outcome_.schedule.preemptions.size();
    if (!outcome_.damage.Has(challenge.damage)) {
        message_.push_back(std::string("The run is done, and it does not show ") +
                           DamageText(challenge.damage) + ". u undoes a step, r starts again.");
        return;
    }
    std::string done = "Done, with " + to_string(preemptions) +
        (preemptions == 1 ? " preemption" : " preemptions");
    if (Fewest(challenge.damage) >= 0)
        done += " (the fewest that can is " + to_string(Fewest(challenge.damage)) + ")";
    message_.push_back(done + ": your run shows " + DamageText(challenge.damage) + ".");
    for (const Cause& cause : causes_)
        if (cause.damage == challenge.damage)
            message_.push_back("Why: " + TellCause(outcome_, cause));
}

Game::Answer Game::Press(char key)
{
    message_.clear();
    const bool wasEnded = Ended();
    switch (key) {
    case 's':
    case 'm': {
        const Worker worker = key == 's' ? Worker::Sort : Worker::Multiply;
        undo_.push_back(choices_.size());
        if (!Step(worker)) {
            undo_.pop_back();
            const auto& next = outcome_.next[Slot(worker)];
            message_.push_back(!next ? std::string("The ") + WorkerName(worker) + " has ended."
                                     : std::string("The ") + WorkerName(worker) +
                                       " waits for the lock, which the " +
                                       WorkerName(Other(worker)) +
                                       " holds: it cannot take a step until the lock is left.");
        }
        break;
    }
    case 'S':
    case 'M':
    case '1':
    case '2': {
        const Worker worker = key == 'S' || key == '1' ? Worker::Sort : Worker::Multiply;
        undo_.push_back(choices_.size());
        StepUntil(worker, key == 'S' || key == 'M');
        if (choices_.size() == undo_.back()) {
            undo_.pop_back();
            message_.push_back(
                std::string("The ") + WorkerName(worker) +
                (outcome_.next[Slot(worker)] ? " waits for the lock." : " has ended."));
        }
        break;
    }
    case 'u':
        if (undo_.empty()) {
            message_.push_back("Nothing to undo.");
        } else {
            choices_.resize(undo_.back());
            undo_.pop_back();
            Replay();
        }
        break;
    case 'r':
        choices_.clear();
        undo_.clear();
        Replay();
        message_.push_back("Started again.");
        break;
    case 'c':
        challenge_ = (challenge_ + 1) % challenges_.size();
        message_.push_back("Challenge " + to_string(challenge_ + 1) + " of " +
                           to_string(challenges_.size()) + ": " + challenges_[challenge_].task +
                           ".");
        if (Fewest(challenges_[challenge_].damage) < 0)
            message_.push_back(WhyNoSchedule(challenges_[challenge_].damage));
        break;
    case 'w': {
        SavedSchedule saved{program_, std::string(placement_.name), Made()};
        std::ofstream file(savePath_, std::ios::binary | std::ios::trunc);
        file << FormatSchedule(saved);
        file.close();
        message_.push_back(file ? "Saved to " + savePath_ + "; racelab explain --schedule " +
                                   savePath_ + " tells it."
                                : "Cannot write " + savePath_ + ".");
        break;
    }
    case '?':
        help_ = !help_;
        break;
    case 'q':
        return Answer::Quit;
    default:
        message_.push_back(std::string("The key ") + key + " does nothing here; ? shows the keys.");
        break;
    }
    if (Ended() && !wasEnded)
        Judge();
    return Answer::Shown;
}

std::vector<std::string> Game::Help() const
{
    std::vector<std::string> help{
        "s, m   the sort or the multiply worker takes one step: one read or write of an",
        "       element, or one insertion into the output",
        "S, M   it goes on up to and with its next insertion",
        "1, 2   the sort, or the multiply worker, goes on to its end (or to a lock it waits for)",
        "u      undo the last key's steps          r   start again",
        "c      the next challenge                 w   save the schedule (" + savePath_ + ")",
        "?      this help, and back                q   quit",
        "A switch to the other worker while the running one could go on is a preemption.",
    };
    const Damage damage = challenges_[challenge_].damage;
    if (Fewest(damage) < 0)
        help.push_back(WhyNoSchedule(damage));
    else
        help.push_back("The challenge can be won with " + to_string(Fewest(damage)) +
                       (Fewest(damage) == 1 ? " preemption." : " preemptions."));
    return help;
}

Screen Game::Draw(std::size_t width, std::size_t height) const
{
    width = std::max<std::size_t>(width, 40);
    height = std::max<std::size_t>(height, 12);
    Screen screen;
    const auto add = [&](ScreenLine line) {
        if (line.text.size() > width) {
            line.text.resize(width);
            for (Span& span : line.spans)
                span.end = std::min(span.end, width);
        }
        screen.push_back(std::move(line));
    };

    const auto taken = StepsTaken(outcome_);
    add(Line("racelab play " + program_ + ": " + std::string(placement_.title) + "   preemptions " +
                 to_string(outcome_.schedule.preemptions.size()) + "   steps " +
                 to_string(outcome_.steps) + " of " +
                 to_string(StepsOf(Worker::Sort) + StepsOf(Worker::Multiply)),
             Colour::Title));
    add(Line("Challenge " + to_string(challenge_ + 1) + " of " + to_string(challenges_.size()) +
             ": " + challenges_[challenge_].task));

    if (help_) {
        add(Line(""));
        for (const std::string& text : Help())
            for (const std::string& part : Wrapped(text, width))
                add(Line(part));
        add(Line(""));
        add(Line(kPlayKeys, Colour::Dim));
        return screen;
    }

    // The code: each worker's function with the line of its next step
    // marked; side by side where the screen is wide, else one above the
    // other, around the marked line.
    const bool sideBySide = width >= 150;
    const std::size_t paneWidth = sideBySide ? width / 2 - 1 : width;
    const std::size_t fixed = 12;  // the lines below the code, at least
    const std::size_t room = height > screen.size() + fixed ? height - screen.size() - fixed : 4;
    const std::size_t paneLines = std::max<std::size_t>(3, sideBySide ? room - 1 : room / 2 - 1);
    std::array<std::vector<ScreenLine>, 2> panes;
    for (const Worker worker : {Worker::Sort, Worker::Multiply}) {
        auto& pane = panes[Slot(worker)];
        const auto& next = outcome_.next[Slot(worker)];
        if (!next) {
            pane.push_back(Line(std::string(WorkerName(worker)) + ": done", ColourOf(worker)));
            continue;
        }
        CodeLocation at = Locate(worker, taken[Slot(worker)]);
        // The body's line that calls the function, as where the worker is.
        std::string call = SourceOf(at.body).lines[at.bodyLine];
        call.erase(0, call.find_first_not_of(' '));
        std::string header =
            std::string(WorkerName(worker)) + ", in " + std::string(at.body) + ": ";
        if (next->waits) {
            // It waits at the guard that wants the lock: the nearest above
            // the step, in its function or in the body.
            const auto guardAbove = [&](std::string_view name, std::size_t line) -> std::size_t {
                const Function& source = SourceOf(name);
                for (std::size_t i = line + 1; i-- > 0;)
                    for (const std::string_view guard : placement_.locked)
                        if (source.lines[i].find(guard) != std::string::npos)
                            return i;
                return source.lines.size();
            };
            if (const std::size_t line = guardAbove(at.function, at.line);
                line < SourceOf(at.function).lines.size()) {
                at.line = line;
            } else if (const std::size_t bodyLine = guardAbove(at.body, at.bodyLine);
                       bodyLine < SourceOf(at.body).lines.size()) {
                at.function = at.body;
                at.line = bodyLine;
            }
            header = std::string(WorkerName(worker)) + " waits for the lock, held by the " +
                WorkerName(Other(worker)) + ", in " + std::string(at.function) + ":";
            call.clear();
        }
        const Function& function = SourceOf(at.function);
        pane.push_back(Line(header + call, ColourOf(worker)));
        const std::size_t first = at.line > paneLines / 2 ? at.line - paneLines / 2 : 0;
        for (std::size_t i = first; i < function.lines.size() && i < first + paneLines; ++i) {
            const bool marked = i == at.line;
            ScreenLine line{std::string(marked ? "> " : "  ") + function.lines[i], {}};
            if (marked)
                line.spans.push_back({0, line.text.size(), Colour::Marked});
            pane.push_back(line);
        }
    }
    if (sideBySide) {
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
                        line.spans.push_back({begin + span.begin,
                                              begin + std::min(span.end, paneWidth), span.colour});
            }
            add(line);
        }
    } else {
        for (const auto& pane : panes)
            for (const ScreenLine& line : pane)
                add(line);
    }

    // The array, the elements that a worker writes next in its colour, and
    // what each worker holds of it.
    std::string array = "array ";
    std::vector<Span> arraySpans;
    for (std::size_t i = 0; i < kArraySize; ++i) {
        std::string item(1, ' ');
        item += Cell(static_cast<int>(i)) + " " + to_string(outcome_.values[i]);
        if (array.size() + item.size() > width) {
            add({array, arraySpans});
            array = "      ";
            arraySpans.clear();
        }
        for (const Worker worker : {Worker::Sort, Worker::Multiply}) {
            const auto& next = outcome_.next[Slot(worker)];
            if (next && next->kind == Event::Write && next->index == i)
                arraySpans.push_back(
                    {array.size() + 1, array.size() + item.size(), ColourOf(worker)});
        }
        array += item;
    }
    add({array, arraySpans});
    for (const Worker worker : {Worker::Sort, Worker::Multiply}) {
        const auto& next = outcome_.next[Slot(worker)];
        if (!next)
            continue;
        std::string holds;
        const auto reads = LastReads(outcome_, worker, 2);
        if (next->kind == Event::Write && !reads.empty()) {
            holds = "holds";
            for (auto read = reads.rbegin(); read != reads.rend(); ++read)
                holds += (read == reads.rbegin() ? " " : " and ") + to_string((*read)->value) +
                    " from " + Cell((*read)->index);
            holds += ", will write " + to_string(next->value) + " to " + Cell(next->index);
        } else if (next->kind == Event::Insert && !reads.empty() && next->text != " " &&
                   next->text != "\n") {
            holds = "read " + to_string(reads.front()->value) + " from " +
                Cell(reads.front()->index) + ", will print it";
        } else if (next->kind == Event::Read && !reads.empty()) {
            holds = "read " + to_string(reads.front()->value) + " from " +
                Cell(reads.front()->index) + ", will read " + Cell(next->index) + " to compare";
        } else {
            holds = next->kind == Event::Read ? "will read " + Cell(next->index)
                : next->kind == Event::Write
                ? "will write " + to_string(next->value) + " to " + Cell(next->index)
                : next->text == "\n" ? "will end its line"
                                     : "will print \"" + next->text + "\"";
        }
        if (next->waits)
            holds += "; waits for the lock, which the " + std::string(WorkerName(Other(worker))) +
                " holds";
        ScreenLine line{std::string(WorkerName(worker)) + " " + holds, {}};
        line.spans.push_back({0, std::string(WorkerName(worker)).size(), ColourOf(worker)});
        add(line);
    }

    // Who holds each lock now.
    std::array<int, kMaxLocks> holder{-1, -1};
    bool locks = !outcome_.waits.empty();
    for (const Event& event : outcome_.events) {
        for (int lock = 0; lock < kMaxLocks; ++lock) {
            const unsigned bit = 1u << static_cast<unsigned>(lock);
            if ((event.locksTaken & bit) != 0)
                holder[static_cast<std::size_t>(lock)] = static_cast<int>(event.worker);
            if ((event.locksLeft & bit) != 0)
                holder[static_cast<std::size_t>(lock)] = -1;
            locks = locks || ((event.locksTaken | event.locksLeft) & bit) != 0;
        }
    }
    if (locks) {
        std::string text = "lock:";
        for (int lock = 0; lock < kMaxLocks; ++lock) {
            const int held = holder[static_cast<std::size_t>(lock)];
            if (lock == 1 && held < 0)
                continue;
            text += lock == 0 ? " " : "; lock 2: ";
            text += held < 0 ? "free"
                             : std::string("held by the ") + WorkerName(static_cast<Worker>(held));
        }
        add(Line(text, Colour::Lock));
    }

    // The output so far, each worker's text in its colour.
    std::vector<ScreenLine> output{ScreenLine{}};
    for (const Event& event : outcome_.events) {
        if (event.kind != Event::Insert)
            continue;
        const std::string text =
            outcome_.output.substr(event.textBegin, event.textEnd - event.textBegin);
        if (text == "\r\n") {
            output.emplace_back();
            continue;
        }
        ScreenLine& line = output.back();
        line.spans.push_back(
            {line.text.size(), line.text.size() + text.size(), ColourOf(event.worker)});
        line.text += text;
    }
    add(Line("output so far (the sort's text and multiply's in their colours):", Colour::Dim));
    std::vector<ScreenLine> shown;
    for (const ScreenLine& line : output) {
        // Long lines go on, indented, in the lines below.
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

    std::vector<ScreenLine> message;
    for (const std::string& text : message_)
        for (const std::string& part : Wrapped(text, width))
            message.push_back(
                Line(part, text.starts_with("Done") ? Colour::Damage : Colour::Plain));
    const std::size_t keysLines = Wrapped(kPlayKeys, width).size();
    const std::size_t left = height > screen.size() + message.size() + keysLines
        ? height - screen.size() - message.size() - keysLines
        : 1;
    const std::size_t from = shown.size() > left ? shown.size() - left : 0;
    for (std::size_t i = from; i < shown.size(); ++i)
        add(shown[i]);
    for (ScreenLine& line : message)
        add(line);
    while (screen.size() + keysLines < height)
        add(Line(""));
    for (const std::string& part : Wrapped(kPlayKeys, width))
        add(Line(part, Colour::Dim));
    if (screen.size() > height)
        screen.erase(screen.begin() + static_cast<std::ptrdiff_t>(height) -
                         static_cast<std::ptrdiff_t>(keysLines),
                     screen.end() - static_cast<std::ptrdiff_t>(keysLines));
    return screen;
}

}  // namespace racelab
