#pragma once

// racelab play's game: the learner is the scheduler. The two workers' own
// code runs on the traced array and stream, exactly as explore runs it, and
// every key chooses who takes the next steps; the run is replayed from the
// start after each key, so every state is a real state of the program. The
// game keeps the learner's choices and challenge, judges the run when it
// ends, says what each key did and saves the schedule made; views/play.h
// composes its screen, and the front ends draw that and pass the keys.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "causes/causes.h"
#include "execution/execution.h"
#include "execution/placements.h"
#include "search/lock_table.h"

namespace racelab {

// What the game says to a key. A challenge won is said in a tone of its own.
struct Message {
    enum class Tone : std::uint8_t { Plain, Won };
    std::string text;
    Tone tone = Tone::Plain;
};

class Game {
public:
    // program: "galmee" or "mutu", whose output rules the challenges use;
    // the placement gives the workers' guards. The fewest preemptions that
    // show each kind, where known (the lock table holds them), spare the
    // search that otherwise runs when a challenge first needs them.
    Game(std::string program, const Placement& placement, std::string savePath,
         std::optional<FewestPreemptions> fewest = std::nullopt);

    enum class Answer { Shown, Quit };
    // Does what the key says; Messages() then say what it did.
    Answer Press(char key);

    const std::string& Program() const { return program_; }
    const Placement& Played() const { return placement_; }
    // The run so far, traced and stopped before each worker's next step.
    const Outcome& Now() const { return outcome_; }
    // The schedule the learner made so far: who started, and where they
    // switched while the running worker could go on.
    Schedule Made() const { return outcome_.schedule; }
    bool Ended() const { return !outcome_.next[0] && !outcome_.next[1]; }
    // The run has ended and shows the damage that the challenge asks for.
    bool Won() const;

    // The challenge, from 0, of Challenges(), and what it asks.
    std::size_t Challenge() const { return challenge_; }
    static std::size_t Challenges() { return kDamageByLesson.size(); }
    const std::string& Task() const;

    const std::vector<Message>& Messages() const { return messages_; }
    bool HelpShown() const { return help_; }
    // The keys in full, and how few preemptions win the challenge, or why
    // no schedule can.
    std::vector<std::string> Help() const;

private:
    Damage Wanted() const { return kDamageByLesson[challenge_]; }
    void Say(std::string text, Message::Tone tone = Message::Tone::Plain);
    void Replay();
    bool Step(Worker worker);
    void StepUntil(Worker worker, bool toInsertion);
    void StepOne(Worker worker);
    void RunOn(Worker worker, bool toInsertion);
    void Undo();
    void Restart();
    void NextChallenge();
    void Save();
    void Judge();
    const FewestPreemptions& Fewest() const;
    std::string WhyNoSchedule() const;

    std::string program_;
    const Placement& placement_;
    std::string savePath_;
    Execution execution_;
    std::vector<Worker> choices_;
    std::vector<std::size_t> undo_;
    Outcome outcome_;
    std::vector<Cause> causes_;
    std::size_t challenge_ = 0;
    std::vector<Message> messages_;
    bool help_ = false;
    // Searched when first asked for, unless given.
    mutable std::optional<FewestPreemptions> fewest_;
};

}  // namespace racelab
