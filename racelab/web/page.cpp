// The page's way into racelab: play, explain and locks, called from the
// page's script (page/page.js). Each function does what racelab's own code
// decides and composes, and leaves its answer, as JSON, for racelab_reply():
// a function that resumes a fibre cannot return a value to JavaScript
// (execution/fiber_emscripten.cpp), so none of them returns one.

#include <emscripten/emscripten.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "lessons/catalogue.h"
#include "lessons/schedule_file.h"
#include "receipts/class_check.h"
#include "receipts/receipt.h"
#include "tell/explanation.h"
#include "views/play.h"
#include "views/svg.h"
#include "web/page_forms.h"

// What racelab locks tells of each lesson, as JSON, made at build time
// (lock_lessons_data.cpp): exploring every variant takes seconds natively
// and a quarter of a minute in a browser.
extern const char* const kLockLessonsJson;

namespace racelab {

namespace {

// What the game calls the schedule that w saves: the page offers it as a
// download of this name.
constexpr const char* kSaveName = "racelab-schedule.txt";

// How a text handed in names itself in what explain tells.
constexpr std::string_view kGivenText = "the text given";

struct Played {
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

// The program and variant that a request of `command` asks for; none, the
// problem answered, when it names no program or no variant of its lesson.
std::optional<std::pair<ProgramOf, const Variant*>>
VariantAsked(const char* command, const std::string& program, const char* variant)
{
    const ProgramOf found = FindProgram(program);
    if (found.lesson == nullptr) {
        AnswerProblem(std::string(command) +
                      " needs a program of the suite: " + NotAProgram(program));
        return std::nullopt;
    }
    const Variant* chosen = VariantFor(found, variant);
    if (chosen == nullptr) {
        AnswerProblem(std::string(command) + ": " + found.lesson->NotAVariant(variant));
        return std::nullopt;
    }
    return std::pair{found, chosen};
}

const char* StatusName(Explanation::Status status)
{
    switch (status) {
    case Explanation::Status::Told:
        return "told";
    case Explanation::Status::NotFound:
        return "not found";
    case Explanation::Status::Refused:
        break;
    }
    return "refused";
}

}  // namespace

}  // namespace racelab

extern "C" {

// The answer of the last call, as JSON; valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* racelab_reply()
{
    return racelab::Reply().c_str();
}

// The lessons with their programs and variants, for the page's choices,
// and the palette that its screen draws in.
EMSCRIPTEN_KEEPALIVE void racelab_choices()
{
    nlohmann::json lessons = nlohmann::json::array();
    for (const racelab::Lesson* lesson : racelab::Lessons()) {
        nlohmann::json variants = nlohmann::json::array();
        for (const racelab::Variant& variant : lesson->Variants())
            variants.push_back(
                {{"name", variant.name}, {"title", variant.title}, {"program", variant.program}});
        nlohmann::json challenges = nlohmann::json::array();
        for (const int kind : lesson->ChallengeOrder())
            challenges.push_back(
                {{"kind", lesson->Kind(kind).picture}, {"task", lesson->Kind(kind).challenge}});
        // The reference program first, as the lessons' listing has them.
        nlohmann::json programs = nlohmann::json::array({lesson->Reference().program});
        for (const racelab::Variant& variant : lesson->Variants())
            if (!variant.program.empty() && &variant != &lesson->Reference())
                programs.push_back(variant.program);
        lessons.push_back({{"name", lesson->Name()},
                           {"programs", programs},
                           {"variants", variants},
                           {"challenges", challenges}});
    }
    racelab::Answer({{"lessons", lessons},
                     {"programs", racelab::ProgramNames(", ", " or ")},
                     {"palette", racelab::PaletteJson()}});
}

// What racelab locks tells of the program's lesson: the table of its
// variants and their lessons.
EMSCRIPTEN_KEEPALIVE void racelab_locks(const char* program)
{
    const racelab::ProgramOf found = racelab::FindProgram(program);
    if (found.lesson == nullptr) {
        racelab::AnswerProblem("locks needs a program of the suite: " +
                               racelab::NotAProgram(program));
        return;
    }
    static const nlohmann::json lessons = nlohmann::json::parse(kLockLessonsJson);
    racelab::Answer(lessons.at(std::string(found.lesson->Name())));
}

// Starts play anew: program one of the suite's, variant a variant's name
// or empty for the program's own, challenge a kind's name or empty for the
// first that can be won, as `racelab play PROGRAM --variant VARIANT
// --challenge KIND`.
EMSCRIPTEN_KEEPALIVE void racelab_play(const char* program, const char* variant,
                                       const char* challenge)
{
    racelab::Played& played = racelab::Playing();
    const auto asked = racelab::VariantAsked("play", program, variant);
    if (!asked) {
        played.game.reset();
        return;
    }
    const auto& [found, chosen] = *asked;
    played.quit = false;
    // The lock table, made at build time, holds the fewest preemptions of
    // each variant, which would take seconds to search for here.
    static const nlohmann::json lessons = nlohmann::json::parse(kLockLessonsJson);
    played.game = std::make_unique<racelab::Game>(
        *found.lesson, program, *chosen, racelab::kSaveName,
        racelab::FewestOfVariant(lessons.at(std::string(found.lesson->Name())), chosen->name));
    if (*challenge != '\0' && !played.game->ChooseChallenge(challenge)) {
        played.game.reset();
        racelab::AnswerProblem("play: " + found.lesson->NotAChallenge(challenge));
        return;
    }
    racelab::Answer({{"program", program},
                     {"lock", chosen->name},
                     {"keys", racelab::KeysJson(played.game->Keys())}});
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
    racelab::Game& game = *played.game;
    std::string saved;
    for (const char* key = keys; *key != '\0' && !played.quit; ++key) {
        if (*key == ' ' || *key == '\n' || *key == '\r' || *key == '\t')
            continue;
        const racelab::Game::Answer answer = game.Press(*key);
        played.quit = answer == racelab::Game::Answer::Quit;
        if (answer == racelab::Game::Answer::Save) {
            saved = game.ToSave();
            game.Stored(true);  // the page offers it as a download
        }
    }
    const racelab::SavedSchedule made{game.Program(), std::string(game.PlayedVariant().name),
                                      game.Made()};
    racelab::Answer({{"screen",
                      racelab::ScreenJson(racelab::PlayScreen(game, static_cast<std::size_t>(width),
                                                              static_cast<std::size_t>(height)))},
                     {"won", game.Won()},
                     {"challenge", game.Played().Kind(game.ChallengeKind()).picture},
                     {"quit", played.quit},
                     {"schedule", racelab::FormatSchedule(made)},
                     {"saved", saved}});
}

// The receipt of the challenge that the run has won, in the learner's
// name: {"receipt"}, or the problem when it has won none or the name is
// empty.
EMSCRIPTEN_KEEPALIVE void racelab_receipt(const char* name)
{
    const racelab::Played& played = racelab::Playing();
    const auto receipt = played.game ? racelab::ReceiptOfWin(*played.game, name) : std::nullopt;
    if (!receipt) {
        racelab::AnswerProblem(played.game && played.game->Won() ? "a receipt needs your name"
                                                                 : "the run has won no challenge");
        return;
    }
    racelab::Answer({{"receipt", racelab::FormatReceipt(*receipt)}});
}

// Checks the receipts in a text, `size` bytes as pasted or as a file
// opened or dropped holds them, as `racelab check` does: {"summary",
// "rows": [...], "csv"}, each row as CheckJson gives it.
EMSCRIPTEN_KEEPALIVE void racelab_check(const char* given, std::size_t size)
{
    // The fewest preemptions of each variant are in the lock table made at
    // build time; searching them here would take seconds.
    static const nlohmann::json lessons = nlohmann::json::parse(kLockLessonsJson);
    const auto fewest = [](const racelab::Lesson& lesson, const racelab::Variant& variant) {
        const auto known =
            racelab::FewestOfVariant(lessons.at(std::string(lesson.Name())), variant.name);
        return known ? *known : racelab::SearchedFewest(lesson, variant);
    };
    racelab::Answer(
        racelab::CheckJson(racelab::CheckReceipts(std::string_view(given, size), fewest)));
}

// Explains a text handed in, `size` bytes as typed or pasted (UTF-8) or as
// a file opened or dropped holds them (any encoding, zero bytes too),
// as `racelab explain PROGRAM --lock LOCK` does; or, when the text is a
// saved schedule, as `racelab explain --schedule` does. Answers with the
// status, the refusal or the text told, and the picture of the schedule
// told.
EMSCRIPTEN_KEEPALIVE void racelab_explain(const char* program, const char* variant,
                                          const char* given, std::size_t size)
{
    const std::string_view text(given, size);
    const bool saved = racelab::IsSavedSchedule(text);
    const auto asked = racelab::VariantAsked("explain", program, variant);
    if (!asked && !saved)
        return;
    const racelab::Explanation told = saved
        ? racelab::ExplainSavedSchedule(text, racelab::kGivenText)
        : racelab::ExplainOutput(*asked->first.lesson, program, *asked->second, text,
                                 racelab::kGivenText);
    nlohmann::json answer = {{"status", racelab::StatusName(told.status)},
                             {"refusal", told.refusal},
                             {"text", told.text}};
    if (told.schedule)
        answer["picture"] = racelab::Picture(*told.lesson, told.pictureTitle, *told.schedule,
                                             told.told.traced, told.told.causes);
    racelab::Answer(answer);
}

}  // extern "C"
