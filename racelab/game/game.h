#pragma once

// racelab play's game: the learner is the scheduler. A lesson's threads'
// own code runs on the traced twins, exactly as explore runs it, and every
// key chooses who takes the next steps; the run is replayed from the start
// after each key, so every state is a real state of the program. The game
// keeps the learner's choices and challenge, judges the run when it ends,
// says what each key did and composes the schedule made for saving;
// views/play.h composes its screen, and the front ends draw that, pass
// the keys and store what is saved.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lessons/lesson.h"
#include "search/fewest.h"

namespace racelab {

// What the game says to a key. A challenge won is said in a tone of its own.
struct Message {
    enum class Tone : std::uint8_t { Plain, Won };
    std::string text;
    Tone tone = Tone::Plain;
};

// A group of play's keys and what they do, as the key line shows them:
// {"a", "b"} "step a/b".
struct KeyGroup {
    std::vector<char> keys;
    std::string does;
};

class Game {
public:
    // program: the program of the suite whose lesson is played; the
    // variant gives the threads' code. saveName names where a front end
    // stores the schedule that w saves, as the game tells it. The fewest
    // preemptions that show each kind, where known (the lock table holds
    // them), spare the search that otherwise runs when a challenge first
    // needs them.
    Game(const Lesson& lesson, std::string program, const Variant& variant, std::string saveName,
         std::optional<FewestPreemptions> fewest = std::nullopt);

    enum class Answer { Shown, Save, Quit };
    // Does what the key says; Messages() then say what it did. With Save,
    // the front end stores ToSave() where saveName says and tells Stored().
    Answer Press(char key);
    // The schedule file's text that the last w made, and where it goes.
    const std::string& ToSave() const { return toSave_; }
    const std::string& SaveName() const { return saveName_; }
    // Whether the front end could store it.
    void Stored(bool stored);
    // What a front end did for the last key beside drawing, said with what
    // the key did: "Your receipt is in ...".
    void Note(std::string text) { Say(std::move(text)); }

    const Lesson& Played() const { return lesson_; }
    const std::string& Program() const { return program_; }
    const Variant& PlayedVariant() const { return variant_; }
    // The run so far, traced and stopped before each thread's next step.
    const Outcome& Now() const { return outcome_; }
    // The schedule the learner made so far: who started, and where they
    // switched while the running thread could go on.
    Schedule Made() const { return outcome_.schedule; }
    // The run can go no further: every thread has ended, or none can go on.
    bool Ended() const { return outcome_.Ended(); }
    // The run has ended and shows the damage that the challenge asks for.
    bool Won() const;

    // The challenge, from 0, of Challenges(), and what it asks.
    std::size_t Challenge() const { return challenge_; }
    // The kind of damage that the challenge asks for.
    int ChallengeKind() const { return Wanted(); }
    // Sets the challenge that asks for the kind whose picture's name this
    // is (DamageKind::picture), as a teacher's list of challenges names it;
    // whether the lesson has one.
    bool ChooseChallenge(std::string_view kind);
    std::size_t Challenges() const { return lesson_.ChallengeOrder().size(); }
    const std::string& Task() const;

    const std::vector<Message>& Messages() const { return messages_; }
    bool HelpShown() const { return help_; }
    // The keys in full, and how few preemptions win the challenge, or why
    // no schedule can.
    std::vector<std::string> Help() const;
    // The keys, grouped as the key line shows them.
    std::vector<KeyGroup> Keys() const;

private:
    int Wanted() const;
    void Say(std::string text, Message::Tone tone = Message::Tone::Plain);
    void Replay();
    bool PressThreadKey(char key);
    bool Step(ThreadId thread);
    void StepUntil(ThreadId thread, bool toInsertion);
    void StepOne(ThreadId thread);
    void RunOn(ThreadId thread, bool toInsertion);
    std::string CannotGoOn(ThreadId thread) const;
    void Undo();
    void Restart();
    void NextChallenge();
    void AnnounceChallenge();
    void Judge();
    const FewestPreemptions& Fewest() const;
    std::string WhyNoSchedule() const;

    const Lesson& lesson_;
    std::string program_;
    const Variant& variant_;
    std::string saveName_;
    std::string toSave_;
    Execution execution_;
    std::vector<ThreadId> choices_;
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
