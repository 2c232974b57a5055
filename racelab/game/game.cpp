/*
 * Keeps the learner's choices of thread as a list and rebuilds the whole run from it after every
 * change. Replay runs the execution with a scheduler that follows those choices, and keeps the
 * traced outcome and, once the run has ended, its causes. Press clears the messages, hands the key
 * to a thread's step, to-insertion or to-end action or to a command, and judges the run only on
 * the key that ended it. undo_ records how many choices there were before each key that stepped,
 * so Undo can cut back to that count. The fewest preemptions per kind are searched the first time
 * they are needed, unless the constructor was given them.
 */
#include "game/game.h"

#include <algorithm>

#include "causes/words.h"
#include "lessons/schedule_file.h"

namespace racelab {

using std::to_string;

Game::Game(const Lesson& lesson, std::string program, const Variant& variant, std::string saveName,
           std::optional<FewestPreemptions> fewest)
    : lesson_(lesson), program_(std::move(program)), variant_(variant),
      saveName_(std::move(saveName)), execution_(lesson.SetupOf(variant)), fewest_(fewest)
{
    // With no choices yet, the replay leaves outcome_ at the run's start, so each thread's first
    // step is known before any key.
    Replay();
    // The first challenge that these threads can win, if any can.
    const auto order = lesson_.ChallengeOrder();
    // Fewest() may run the whole search here when none was given. A negative count means no
    // schedule shows that kind; if every kind is negative, challenge_ stays 0.
    for (std::size_t i = 0; i < order.size(); ++i)
        if (Fewest().Of(order[i]) >= 0) {
            challenge_ = i;
            break;
        }
    Say("You are the scheduler: choose who takes the next step. Challenge: " + Task() + ".");
}

int Game::Wanted() const
{
    return lesson_.ChallengeOrder()[challenge_];
}

const std::string& Game::Task() const
{
    return lesson_.Kind(Wanted()).challenge;
}

bool Game::Won() const
{
    // Damage seen partway through a run does not count; the run must also have ended.
    return Ended() && outcome_.damage.Has(Wanted());
}

void Game::Say(std::string text, Message::Tone tone)
{
    messages_.push_back({std::move(text), tone});
}

void Game::Replay()
{
    // Every replay starts from the same setup and takes choices_ in order, so each state shown is
    // reached by a real run. Causes are cleared on an unfinished run, so a run that is undone out
    // of its end keeps no stale causes for Judge.
    FollowChoices scheduler(choices_);
    RunOptions options;
    options.trace = true;
    execution_.Run(scheduler, options, outcome_);
    causes_ = Ended() ? lesson_.FindCauses(variant_, outcome_) : std::vector<Cause>{};
}

bool Game::Step(ThreadId thread)
{
    // A refused step leaves choices_ untouched. That happens when the run is over, the thread has
    // ended, or its next step must wait.
    const auto& next = outcome_.next[thread];
    if (Ended() || !next || next->waits)
        return false;
    choices_.push_back(thread);
    Replay();
    return true;
}

void Game::StepUntil(ThreadId thread, bool toInsertion)
{
    // The kind of step is read before Step because Replay replaces outcome_. With toInsertion the
    // loop stops just after the thread takes an Insert step; otherwise it runs until the thread
    // ends or cannot go on.
    while (outcome_.next[thread]) {
        const bool insertion = outcome_.next[thread]->kind == Event::Insert;
        if (!Step(thread) || (toInsertion && insertion))
            break;
    }
}

// Reasons are tried in this order. The last one covers the only other refusal Step makes: the
// whole run has ended.
std::string Game::CannotGoOn(ThreadId thread) const
{
    const std::string called = lesson_.Called(thread, true);
    const auto& next = outcome_.next[thread];
    if (!next)
        return called + " has ended.";
    if (next->asleep)
        return called + " sleeps on " + lesson_.ConditionName(next->index) +
            ": it cannot take a step until another worker notifies it.";
    if (next->lock >= 0)
        return called + " waits for " + lesson_.LockName(next->lock) + ", which " +
            lesson_.Called(next->holder) + " holds: it cannot take a step until the lock is left.";
    return "The run has ended: no worker can go on.";
}

void Game::StepOne(ThreadId thread)
{
    // The undo point is pushed first and popped if the step is refused, so only keys that added a
    // choice can be undone.
    undo_.push_back(choices_.size());
    if (Step(thread))
        return;
    undo_.pop_back();
    Say(CannotGoOn(thread));
}

void Game::RunOn(ThreadId thread, bool toInsertion)
{
    undo_.push_back(choices_.size());
    StepUntil(thread, toInsertion);
    // An unchanged count means not even one step was taken. The entry is dropped and the thread's
    // state is told instead, for example that it waits for a lock held from the start.
    if (choices_.size() != undo_.back())
        return;
    undo_.pop_back();
    const std::string name(lesson_.ThreadName(thread));
    const auto& next = outcome_.next[thread];
    if (!next)
        Say("The " + name + " has ended.");
    else if (next->asleep)
        Say("The " + name + " sleeps on " + lesson_.ConditionName(next->index) + ".");
    else if (next->lock >= 0)
        Say("The " + name + " waits for " + lesson_.LockName(next->lock) + ".");
    else
        Say(CannotGoOn(thread));
}

void Game::Undo()
{
    if (undo_.empty()) {
        Say("Nothing to undo.");
        return;
    }
    // All of a key's steps are dropped together. For example, a to-end key that took choices from
    // 3 to 8 is undone back to 3.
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
    // After the last challenge the count wraps around to the first.
    challenge_ = (challenge_ + 1) % Challenges();
    AnnounceChallenge();
}

void Game::AnnounceChallenge()
{
    Say("Challenge " + to_string(challenge_ + 1) + " of " + to_string(Challenges()) + ": " +
        Task() + ".");
    // The challenge is still announced, followed by the reason it cannot be won.
    if (Fewest().Of(Wanted()) < 0)
        Say(WhyNoSchedule());
}

bool Game::ChooseChallenge(std::string_view kind)
{
    const auto named = lesson_.KindNamed(kind);
    const auto order = lesson_.ChallengeOrder();
    const auto at = std::find(order.begin(), order.end(), named.value_or(-1));
    if (at == order.end())
        return false;
    // The found position in the challenge order becomes challenge_. The old messages are cleared
    // so that only the announcement shows.
    challenge_ = static_cast<std::size_t>(at - order.begin());
    messages_.clear();
    AnnounceChallenge();
    return true;
}

void Game::Stored(bool stored)
{
    Say(stored
            ? "Saved to " + saveName_ + "; racelab explain --schedule " + saveName_ + " tells it."
            : "Cannot write " + saveName_ + ".");
}

// A ThreadId is the thread's index in Threads(). The first thread with a matching key handles it,
// and continue moves past threads whose keys don't match.
bool Game::PressThreadKey(char key)
{
    for (std::size_t i = 0; i < lesson_.Threads().size(); ++i) {
        const ThreadInfo& thread = lesson_.Threads()[i];
        const auto id = static_cast<ThreadId>(i);
        if (key == thread.step)
            StepOne(id);
        else if (key == thread.toInsertion || key == thread.toEnd)
            RunOn(id, key == thread.toInsertion);
        else
            continue;
        return true;
    }
    return false;
}

Game::Answer Game::Press(char key)
{
    messages_.clear();
    // Judge runs only on the key that ends the run. A later key such as ? does not judge it again,
    // but undoing out of the end and ending again does.
    const bool wasEnded = Ended();
    Answer answer = Answer::Shown;
    if (!PressThreadKey(key)) {
        switch (key) {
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
            // The front end stores this text and then calls Stored with whether it could.
            toSave_ = FormatSchedule({program_, std::string(variant_.name), Made()});
            answer = Answer::Save;
            break;
        case '?':
            help_ = !help_;
            break;
        case 'q':
            // Quit returns at once, without judging.
            return Answer::Quit;
        default:
            Say(std::string("The key ") + key + " does nothing here; ? shows the keys.");
            break;
        }
    }
    if (Ended() && !wasEnded)
        Judge();
    return answer;
}

void Game::Judge()
{
    const int wanted = Wanted();
    const std::string& kind = lesson_.Kind(wanted).name;
    if (!outcome_.damage.Has(wanted)) {
        Say("The run is done, and it does not show " + kind + ". u undoes a step, r starts again.");
        return;
    }
    // Example: 2 preemptions when the fewest is 1 reads "Done, with 2 preemptions (the fewest that
    // can is 1): your run shows …".
    const std::size_t preemptions = outcome_.schedule.Preemptions();
    std::string done = "Done, with " + to_string(preemptions) +
        (preemptions == 1 ? " preemption" : " preemptions");
    if (const int fewest = Fewest().Of(wanted); fewest >= 0)
        done += " (the fewest that can is " + to_string(fewest) + ")";
    Say(done + ": your run shows " + kind + ".", Message::Tone::Won);
    if (const Cause* cause = CauseOf(causes_, wanted))
        Say("Why: " + lesson_.TellCause(outcome_, *cause));
}

const FewestPreemptions& Game::Fewest() const
{
    // fewest_ is mutable so that const callers can fill this cache. The search uses a fresh setup
    // of the variant and covers every kind.
    if (!fewest_)
        fewest_ = SearchFewest(lesson_.SetupOf(variant_), lesson_.Kinds().size());
    return *fewest_;
}

std::string Game::WhyNoSchedule() const
{
    const FewestPreemptions& fewest = Fewest();
    std::string why = std::string("No schedule of these workers (") + std::string(variant_.title) +
        ") can " + Task() + ": ";
    // complete means every schedule was explored. Otherwise only schedules with up to searched
    // preemptions were, so the text points to a deeper explore.
    if (fewest.complete)
        why += "racelab explores every schedule there is, and none shows " +
            lesson_.Kind(Wanted()).name + ".";
    else
        why += "none with at most " + to_string(fewest.searched) + " preemptions shows it, and " +
            "racelab explore " + std::string(lesson_.Words().variantOption) + " " +
            std::string(variant_.name) + " looks further.";
    if (!variant_.keepsApart.empty()) {
        why += ' ';
        why += variant_.keepsApart;
    }
    return why;
}

std::vector<KeyGroup> Game::Keys() const
{
    // The first three groups are per-thread columns of step, to-insertion and to-end keys. Each
    // command key follows as a group of its own.
    std::vector<KeyGroup> groups(3);
    std::vector<std::string> names;
    for (const ThreadInfo& thread : lesson_.Threads()) {
        groups[0].keys.push_back(thread.step);
        groups[1].keys.push_back(thread.toInsertion);
        groups[2].keys.push_back(thread.toEnd);
        names.emplace_back(thread.name);
    }
    groups[0].does = "step " + Joined(names, "/");
    groups[1].does = "to its next print";
    groups[2].does = "to its end";
    for (const auto& [key, does] : std::vector<std::pair<char, const char*>>{{'u', "undo"},
                                                                             {'r', "restart"},
                                                                             {'c', "challenge"},
                                                                             {'w', "save"},
                                                                             {'?', "help"},
                                                                             {'q', "quit"}})
        groups.push_back({{key}, does});
    return groups;
}

std::vector<std::string> Game::Help() const
{
    // The lesson's own key lines come first, then the command keys, what counts as a preemption,
    // and how few preemptions win the challenge.
    std::vector<std::string> help(lesson_.Words().keysHelp.begin(), lesson_.Words().keysHelp.end());
    help.insert(
        help.end(),
        {"u      undo the last key's steps          r   start again",
         "c      the next challenge                 w   save the schedule (" + saveName_ + ")",
         "?      this help, and back                q   quit",
         std::string("A switch to ") +
             (lesson_.Threads().size() == 2 ? "the other worker" : "another worker") +
             " while the running one could go on is a preemption."});
    const int fewest = Fewest().Of(Wanted());
    if (fewest < 0)
        help.push_back(WhyNoSchedule());
    else
        help.push_back("The challenge can be won with " + to_string(fewest) +
                       (fewest == 1 ? " preemption." : " preemptions."));
    return help;
}

}  // namespace racelab
