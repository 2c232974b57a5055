#include "game/game.h"

#include <fstream>

#include "causes/telling.h"
#include "execution/schedule_file.h"

namespace racelab {

using std::to_string;

Game::Game(std::string program, const Placement& placement, std::string savePath,
           std::optional<FewestPreemptions> fewest)
    : program_(std::move(program)), placement_(placement), savePath_(std::move(savePath)),
      execution_(placement.bodies), fewest_(fewest)
{
    Replay();
    Say("You are the scheduler: choose who takes the next step. Challenge: " + Task() + ".");
}

const std::string& Game::Task() const
{
    return KindOf(Wanted()).challenge;
}

bool Game::Won() const
{
    return Ended() && outcome_.damage.Has(Wanted());
}

void Game::Say(std::string text, Message::Tone tone)
{
    messages_.push_back({std::move(text), tone});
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

void Game::StepOne(Worker worker)
{
    undo_.push_back(choices_.size());
    if (Step(worker))
        return;
    undo_.pop_back();
    if (!outcome_.next[Slot(worker)])
        Say(std::string("The ") + WorkerName(worker) + " has ended.");
    else
        Say(std::string("The ") + WorkerName(worker) + " waits for the lock, which the " +
            WorkerName(Other(worker)) + " holds: it cannot take a step until the lock is left.");
}

void Game::RunOn(Worker worker, bool toInsertion)
{
    undo_.push_back(choices_.size());
    StepUntil(worker, toInsertion);
    if (choices_.size() != undo_.back())
        return;
    undo_.pop_back();
    Say(std::string("The ") + WorkerName(worker) +
        (outcome_.next[Slot(worker)] ? " waits for the lock." : " has ended."));
}

void Game::Undo()
{
    if (undo_.empty()) {
        Say("Nothing to undo.");
        return;
    }
    choices_.resize(undo_.back());
    undo_.pop_back();
    Replay();
}

void Game::Restart()
{
    choices_.clear();
    undo_.clear();
    Replay();
    Say("Started again.");
}

void Game::NextChallenge()
{
    challenge_ = (challenge_ + 1) % Challenges();
    Say("Challenge " + to_string(challenge_ + 1) + " of " + to_string(Challenges()) + ": " +
        Task() + ".");
    if (Fewest().Of(Wanted()) < 0)
        Say(WhyNoSchedule());
}

void Game::Save()
{
    const SavedSchedule saved{program_, std::string(placement_.name), Made()};
    std::ofstream file(savePath_, std::ios::binary | std::ios::trunc);
    file << FormatSchedule(saved);
    file.close();
    Say(file ? "Saved to " + savePath_ + "; racelab explain --schedule " + savePath_ + " tells it."
             : "Cannot write " + savePath_ + ".");
}

Game::Answer Game::Press(char key)
{
    messages_.clear();
    const bool wasEnded = Ended();
    switch (key) {
    case 's':
    case 'm':
        StepOne(key == 's' ? Worker::Sort : Worker::Multiply);
        break;
    case 'S':
    case 'M':
    case '1':
    case '2':
        RunOn(key == 'S' || key == '1' ? Worker::Sort : Worker::Multiply, key == 'S' || key == 'M');
        break;
    case 'u':
        Undo();
        break;
    case 'r':
        Restart();
        break;
    case 'c':
        NextChallenge();
        break;
    case 'w':
        Save();
        break;
    case '?':
        help_ = !help_;
        break;
    case 'q':
        return Answer::Quit;
    default:
        Say(std::string("The key ") + key + " does nothing here; ? shows the keys.");
        break;
    }
    if (Ended() && !wasEnded)
        Judge();
    return Answer::Shown;
}

void Game::Judge()
{
    const Damage wanted = Wanted();
    if (!outcome_.damage.Has(wanted)) {
        Say("The run is done, and it does not show " + DamageText(wanted) +
            ". u undoes a step, r starts again.");
        return;
    }
    const std::size_t preemptions = outcome_.schedule.preemptions.size();
    std::string done = "Done, with " + to_string(preemptions) +
        (preemptions == 1 ? " preemption" : " preemptions");
    if (const int fewest = Fewest().Of(wanted); fewest >= 0)
        done += " (the fewest that can is " + to_string(fewest) + ")";
    Say(done + ": your run shows " + DamageText(wanted) + ".", Message::Tone::Won);
    if (const Cause* cause = CauseOf(causes_, wanted))
        Say("Why: " + TellCause(outcome_, *cause));
}

const FewestPreemptions& Game::Fewest() const
{
    if (!fewest_)
        fewest_ = SearchFewest(placement_.bodies);
    return *fewest_;
}

std::string Game::WhyNoSchedule() const
{
    const FewestPreemptions& fewest = Fewest();
    std::string why = std::string("No schedule of these workers (") +
        std::string(placement_.title) + ") can " + Task() + ": ";
    if (fewest.complete)
        why += "racelab explores every schedule there is, and none shows " + DamageText(Wanted()) +
            ".";
    else
        why += "none with at most " + to_string(fewest.searched) +
            " preemptions shows it, and racelab explore --lock " + std::string(placement_.name) +
            " looks further.";
    if (placement_.name == "whole")
        why += " The lock keeps the sort's block (its two lines and the sort) and the multiply "
               "block (the doublings and its last line) apart: one is done before the other "
               "begins, so neither sees the other's work half done.";
    return why;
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
    const int fewest = Fewest().Of(Wanted());
    if (fewest < 0)
        help.push_back(WhyNoSchedule());
    else
        help.push_back("The challenge can be won with " + to_string(fewest) +
                       (fewest == 1 ? " preemption." : " preemptions."));
    return help;
}

}  // namespace racelab
