// The page's way into racelab: play, explain and locks, called from the
// page's script (page/page.js). Each function does what racelab's own code
// decides and composes, and leaves its answer, as JSON, for racelab_reply():
// a function that resumes a fibre cannot return a value to JavaScript
// (execution/fiber_emscripten.cpp), so none of them returns one.

#include <emscripten/emscripten.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "execution/placements.h"
#include "execution/schedule_file.h"
#include "tell/explanation.h"
#include "views/play.h"
#include "views/svg.h"
#include "web/page_forms.h"

// What racelab locks tells, as JSON, made at build time
// (lock_lessons_data.cpp): exploring every placement takes seconds natively
// and a quarter of a minute in a browser.
extern const char* const kLockLessonsJson;

namespace racelab {

namespace {

// Where the game saves a schedule (the key w): the module's own file
// system, in memory, from where the page offers it as a download.
constexpr const char* kSavePath = "racelab-schedule.txt";

// How a text handed in names itself in what explain tells.
constexpr std::string_view kGivenText = "the text given";

struct Played {
    std::string program;
    const Placement* placement = nullptr;
    std::unique_ptr<Game> game;
    bool quit = false;
};

Played& Playing()
{
    static Played played;
    return played;
}

std::string& Reply()
{
    static std::string reply;
    return reply;
}

void Answer(const nlohmann::json& answer)
{
    // Text cut inside a character (a learner's, quoted) becomes U+FFFD
    // rather than stopping the answer.
    Reply() = answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void AnswerProblem(const std::string& problem)
{
    Answer({{"problem", problem}});
}

// The placement that a request of `command` asks for; nullptr, the problem
// answered, when it names no program or no placement.
const Placement* PlacementAsked(const char* command, const std::string& program, const char* lock)
{
    const Placement* placement = PlacementFor(program, lock);
    if ((program == "galmee" || program == "mutu") && placement != nullptr)
        return placement;
    AnswerProblem(std::string(command) + " needs galmee or mutu and a placement of the lock (" +
                  std::string(PlacementNames()) + ")");
    return nullptr;
}

std::string FileText(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace

}  // namespace racelab

extern "C" {

// The answer of the last call, as JSON; valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* racelab_reply()
{
    return racelab::Reply().c_str();
}

// The programs and the placements of the lock, for the page's choices, and
// the keys of play, grouped as the key line groups them.
EMSCRIPTEN_KEEPALIVE void racelab_choices()
{
    nlohmann::json placements = nlohmann::json::array();
    for (const racelab::Placement& placement : racelab::Placements())
        placements.push_back({{"name", placement.name}, {"title", placement.title}});
    racelab::Answer({{"programs", {"galmee", "mutu"}},
                     {"placements", placements},
                     {"keys", racelab::KeyGroups(racelab::kPlayKeys)}});
}

// What racelab locks tells: the table of the placements and their lessons.
EMSCRIPTEN_KEEPALIVE void racelab_locks()
{
    racelab::Reply() = kLockLessonsJson;
}

// Starts play anew: program "galmee" or "mutu", lock a placement's name or
// empty for the program's own, as `racelab play PROGRAM --lock LOCK`.
EMSCRIPTEN_KEEPALIVE void racelab_play(const char* program, const char* lock)
{
    racelab::Played& played = racelab::Playing();
    const std::string name(program);
    const racelab::Placement* placement = racelab::PlacementAsked("play", name, lock);
    if (placement == nullptr) {
        played.game.reset();
        return;
    }
    played.program = name;
    played.placement = placement;
    played.quit = false;
    // The lock table, made at build time, holds the fewest preemptions of
    // each placement, which would take seconds to search for here.
    static const nlohmann::json lessons = nlohmann::json::parse(kLockLessonsJson);
    played.game = std::make_unique<racelab::Game>(
        name, *placement, racelab::kSavePath, racelab::FewestOfPlacement(lessons, placement->name));
    racelab::Answer({{"program", name}, {"lock", placement->name}});
}

// Presses the keys in turn, as `racelab play --keys` does, and answers with
// the screen drawn at width x height characters: the lines with their
// colours, whether the run won the challenge, the schedule made so far, and
// the schedule saved, when a key saved it.
EMSCRIPTEN_KEEPALIVE void racelab_press(const char* keys, int width, int height)
{
    racelab::Played& played = racelab::Playing();
    if (!played.game) {
        racelab::AnswerProblem("no game is being played");
        return;
    }
    std::remove(racelab::kSavePath);
    for (const char* key = keys; *key != '\0' && !played.quit; ++key) {
        if (*key == ' ' || *key == '\n' || *key == '\r' || *key == '\t')
            continue;
        played.quit = played.game->Press(*key) == racelab::Game::Answer::Quit;
    }
    const racelab::Game& game = *played.game;
    const racelab::SavedSchedule made{played.program, std::string(played.placement->name),
                                      game.Made()};
    racelab::Answer({{"screen",
                      racelab::ScreenJson(racelab::PlayScreen(game, static_cast<std::size_t>(width),
                                                              static_cast<std::size_t>(height)))},
                     {"won", game.Won()},
                     {"quit", played.quit},
                     {"schedule", racelab::FormatSchedule(made)},
                     {"saved", racelab::FileText(racelab::kSavePath)}});
}

// Explains a text handed in, `size` bytes of UTF-8 that may hold zero bytes,
// as `racelab explain PROGRAM --lock LOCK` does; or, when the text is a
// saved schedule, as `racelab explain --schedule` does. Answers with the
// status, the refusal or the text told, and the picture of the schedule
// told.
EMSCRIPTEN_KEEPALIVE void racelab_explain(const char* program, const char* lock, const char* given,
                                          std::size_t size)
{
    const std::string name(program);
    const racelab::Placement* placement = racelab::PlacementAsked("explain", name, lock);
    if (placement == nullptr)
        return;
    const std::string_view text(given, size);
    const racelab::Explanation told = racelab::IsSavedSchedule(text)
        ? racelab::ExplainSavedSchedule(text, racelab::kGivenText)
        : racelab::ExplainOutput(name, *placement, text, racelab::kGivenText);
    nlohmann::json answer = {
        {"status", told.status}, {"refusal", told.refusal}, {"text", told.text}};
    if (told.schedule)
        answer["picture"] =
            racelab::Picture(told.pictureTitle, *told.schedule, told.told.traced, told.told.causes);
    racelab::Answer(answer);
}

}  // extern "C"
