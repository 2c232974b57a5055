// What play shows is the run itself: each step is made by the line of the
// workers' source that it marks, a saved schedule comes back as it was, and
// the game's keys do what the screen says.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "array_placements.h"
#include "execution/source_code.h"
#include "exploration.h"
#include "lessons/schedule_file.h"
#include "schedules.h"
#include "search/fewest.h"
#include "step_layout.h"
#include "views/play.h"

namespace {

using namespace racelab;
using namespace racelab::array_lesson;

Outcome Traced(const Variant& placement, const Schedule& schedule)
{
    Execution execution(ArrayLesson().SetupOf(placement));
    Outcome outcome;
    RunOptions options;
    options.trace = true;
    execution.Run(schedule, options, outcome);
    return outcome;
}

// The function and line of the lesson's source at a recorded place.
std::string LineAt(const Lesson& lesson, CodePlace place, std::string* function = nullptr)
{
    const Function* found = lesson.Code().At(place);
    if (found == nullptr || found->LineOf(place) >= found->lines.size())
        return {};
    if (function != nullptr)
        *function = found->name;
    return found->lines[found->LineOf(place)];
}

// Every step of real runs, of every placement, records the line of the
// workers' source that makes it: a read at a line that reads an element, a
// write at one that writes one, an insertion at one that inserts into the
// stream; a step made in a helper records the body's line that called it,
// which names that helper. The workers take as many steps as their layout
// says.
TEST(CodeTest, EachStepRecordsTheLineThatMakesIt)
{
    std::mt19937 random(3);
    const Lesson& lesson = ArrayLesson();
    for (const Variant& placement : Placements()) {
        SCOPED_TRACE(placement.name);
        for (int run = 0; run < 5; ++run) {
            const Schedule schedule = Preempting(run % 2 == 0 ? kSort : kMultiply,
                                                 {static_cast<std::uint32_t>(random() % 200)});
            const Outcome outcome = Traced(placement, schedule);
            std::array<std::size_t, 2> own{};
            for (const Event& event : outcome.events) {
                ++own[event.thread];
                SCOPED_TRACE(std::string(WorkerName(event.thread)) + " step " +
                             std::to_string(own[event.thread]));
                std::string function;
                const std::string line = LineAt(lesson, event.place, &function);
                const char* makes = event.kind == Event::Read ? "ReadElement("
                    : event.kind == Event::Write              ? "WriteElement("
                                                              : "out <<";
                EXPECT_NE(line.find(makes), std::string::npos) << line;
                std::string body;
                const std::string called =
                    LineAt(lesson, event.call.line != 0 ? event.call : event.place, &body);
                EXPECT_EQ(body, event.thread == kSort ? "SortWork" : "MultiplyWork");
                if (body != function) {
                    EXPECT_NE(called.find(function), std::string::npos) << called;
                }
            }
            EXPECT_EQ(own[0], static_cast<std::size_t>(steps::kSort));
            EXPECT_EQ(own[1], static_cast<std::size_t>(steps::kMultiply));
        }
    }
}

TEST(ScheduleFileTest, ASavedScheduleComesBackAndAWrongOneIsNamed)
{
    const SavedSchedule saved{"mutu", "whole", Preempting(kMultiply, {3, 40, 212})};
    std::string problem;
    const SavedSchedule read = ParseSchedule(FormatSchedule(saved), problem);
    EXPECT_EQ(problem, "");
    EXPECT_EQ(read.program, "mutu");
    EXPECT_EQ(read.variant, "whole");
    EXPECT_EQ(read.schedule, saved.schedule);

    const struct {
        const char* text;
        const char* problem;
    } wrong[] = {
        {"program galmee\n", "it names no worker to go first"},
        {"first sort\npreemptions 40 12\n", "line 2 needs step numbers in rising order, and 12"},
        {"first sort\nlock everywhere\n", "line 2 is neither"},
        {"first sort\npreemptions x\n", "line 2 needs step numbers"},
    };
    for (const auto& c : wrong) {
        SCOPED_TRACE(c.text);
        ParseSchedule(c.text, problem);
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
}

std::string Shown(const Screen& screen)
{
    std::string text;
    for (const ScreenLine& line : screen)
        text += line.text + "\n";
    return text;
}

TEST(GameTest, KeysStepUndoAndRestart)
{
    Game game(ArrayLesson(), "galmee", Placement("none"), "unused.txt");
    for (const char key : std::string("mmm"))
        game.Press(key);
    EXPECT_EQ(game.Now().steps, 3u);
    EXPECT_NE(
        Shown(PlayScreen(game, 80, 24)).find("multiply holds 8 from [6], will write 16 to [6]"),
        std::string::npos)
        << Shown(PlayScreen(game, 80, 24));
    game.Press('1');
    EXPECT_FALSE(game.Now().next[0].has_value()) << "the sort ran to its end";
    game.Press('u');
    EXPECT_EQ(game.Now().steps, 3u);
    game.Press('r');
    EXPECT_EQ(game.Now().steps, 0u);
    EXPECT_EQ(game.Press('q'), Game::Answer::Quit);
}

// With the lock, the worker that wants it and cannot have it waits: it
// cannot be stepped, and the screen says where it waits.
TEST(GameTest, UnderTheLockTheWaitingWorkerCannotBeStepped)
{
    Game game(ArrayLesson(), "mutu", Placement("whole"), "unused.txt");
    for (const char key : std::string("sssmmm"))
        game.Press(key);
    EXPECT_EQ(game.Now().steps, 5u) << "the third m was refused";
    ASSERT_TRUE(game.Now().next[1].has_value());
    EXPECT_TRUE(game.Now().next[1]->waits);
    const std::string screen = Shown(PlayScreen(game, 80, 24));
    EXPECT_NE(screen.find("multiply waits for the lock, held by the sort, in MultiplyWork:"),
              std::string::npos)
        << screen;
    EXPECT_NE(screen.find(">     [[maybe_unused]] const typename Guards::Multiply lock;"),
              std::string::npos)
        << screen;
    EXPECT_NE(screen.find("lock: held by the sort"), std::string::npos) << screen;
}

// What play tells of the fewest preemptions, searched only as far as it
// needs, is what the lock table says, which the page hands to play in its
// place: the fewest for each kind and, where a kind never shows, how far
// the search went.
TEST(GameTest, PlaySearchesTheFewestAsTheLockTableHasThem)
{
    const std::vector<std::string_view> names = LightOrFull<std::vector<std::string_view>>(
        {"late", "whole", "announce"}, {"none", "late", "whole", "announce"});
    for (const std::string_view name : names) {
        SCOPED_TRACE(name);
        const racelab::Setup setup = SetupOf(name);
        const FewestPreemptions table =
            FewestIn(ExploreGrowing(setup, {}, {2, 6, false, kDamageKinds}), kDamageKinds);
        const FewestPreemptions played = SearchFewest(setup, kDamageKinds);
        EXPECT_EQ(played.fewest, table.fewest);
        const auto kinds = table.fewest.begin() + kDamageKinds;
        if (std::find(table.fewest.begin(), kinds, -1) != kinds) {
            EXPECT_EQ(played.complete, table.complete);
            if (!table.complete) {
                EXPECT_EQ(played.searched, table.searched);
            }
        }
    }
}

// A won challenge's message stands out by its tone, not by its words.
TEST(GameTest, AWonChallengeIsSaidInItsOwnTone)
{
    Game game(ArrayLesson(), "galmee", Placement("none"), "unused.txt");
    for (const char key : std::string("mmm1"))
        game.Press(key);
    game.Press('2');
    ASSERT_TRUE(game.Won());
    ASSERT_FALSE(game.Messages().empty());
    EXPECT_EQ(game.Messages().front().tone, Message::Tone::Won) << game.Messages().front().text;
    for (std::size_t i = 1; i < game.Messages().size(); ++i)
        EXPECT_EQ(game.Messages()[i].tone, Message::Tone::Plain) << game.Messages()[i].text;
}

TEST(GameTest, TheScreenFitsEverySizeFromTheSmallest)
{
    Game game(ArrayLesson(), "galmee", Placement("none"), "unused.txt");
    for (const char key : std::string("mmmSSSS"))
        game.Press(key);
    for (const auto& [width, height] :
         {std::pair<std::size_t, std::size_t>{80, 24}, {40, 12}, {120, 30}, {200, 50}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const Screen screen = PlayScreen(game, width, height);
        EXPECT_LE(screen.size(), height);
        for (const ScreenLine& line : screen) {
            EXPECT_LE(line.text.size(), width) << line.text;
            for (const Span& span : line.spans)
                EXPECT_LE(span.end, line.text.size()) << line.text;
        }
        EXPECT_NE(Shown(screen).find("q quit"), std::string::npos) << "the keys are shown";
    }
}

}  // namespace
