#pragma once

// racelab play: the learner is the scheduler. The two workers' own code
// runs on the traced array and stream, exactly as explore runs it, and
// every key chooses who takes the next steps; the run is replayed from the
// start after each key, so every state shown is a real state of the
// program. The screen is composed here as lines of text with colours, so
// that a terminal front end draws it and a script prints it alike.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "causes/causes.h"
#include "execution/execution.h"
#include "execution/placements.h"

namespace racelab {

enum class Colour : std::uint8_t { Plain, Sort, Multiply, Marked, Damage, Lock, Dim, Title };

struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
    Colour colour = Colour::Plain;
};

struct ScreenLine {
    std::string text;
    std::vector<Span> spans;  // parts in a colour; the rest plain
};

using Screen = std::vector<ScreenLine>;

// The keys and what they do, as the screen shows them.
inline constexpr const char* kPlayKeys =
    "s/m step sort/multiply  S/M to its next print  1/2 to its end  u undo  r restart  "
    "c challenge  w save  ? help  q quit";

class Game {
public:
    // program: "galmee" or "mutu", whose output rules the challenges use;
    // the placement gives the workers' guards.
    Game(std::string program, const Placement& placement, std::string savePath);

    enum class Answer { Shown, Quit };
    // Does what the key says and says so on the screen.
    Answer Press(char key);

    Screen Draw(std::size_t width, std::size_t height) const;

    // The schedule the learner made so far: who started, and where they
    // switched while the running worker could go on.
    Schedule Made() const { return outcome_.schedule; }
    const Outcome& Now() const { return outcome_; }
    bool Ended() const { return !outcome_.next[0] && !outcome_.next[1]; }
    // The run has ended and shows the damage that the challenge asks for.
    bool Won() const;

private:
    struct Challenge {
        Damage damage;
        const char* task;  // "make galmee lose a value"
    };

    void Replay();
    bool Step(Worker worker);
    void StepUntil(Worker worker, bool toInsertion);
    void Judge();
    void SearchFewest() const;
    int Fewest(Damage damage) const;
    std::string WhyNoSchedule(Damage damage) const;
    std::vector<std::string> Help() const;

    std::string program_;
    const Placement& placement_;
    std::string savePath_;
    Execution execution_;
    std::vector<Worker> choices_;
    std::vector<std::size_t> undo_;
    Outcome outcome_;
    std::vector<Cause> causes_;
    std::vector<Challenge> challenges_;
    std::size_t challenge_ = 0;
    std::vector<std::string> message_;
    bool help_ = false;
    // The fewest preemptions with which some schedule shows each kind, and
    // how far that search went: every schedule, or a bound; searched when
    // first asked for.
    mutable std::array<int, kDamageKinds> fewest_{};
    mutable int searched_ = 0;
    mutable bool searchedAll_ = false;
};

}  // namespace racelab
