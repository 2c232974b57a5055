// What play shows is the run itself: each step is made by the line of the
// workers' source that it marks, a saved schedule comes back as it was, and
// the game's keys do what the screen says.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "execution/bodies.h"
#include "execution/placements.h"
#include "execution/schedule_file.h"
#include "execution/source_lines.h"
#include "exploration.h"
#include "search/lock_table.h"
#include "views/play.h"

namespace {

using namespace racelab;

Outcome Traced(const Bodies& bodies, const Schedule& schedule)
{
    Execution execution(bodies);
    Outcome outcome;
    RunOptions options;
    options.trace = true;
    execution.Run(schedule, options, outcome);
    return outcome;
}

// Every step of real runs, of every placement, is of the kind that the line
// Locate names makes, and the workers take as many steps as it says.
TEST(CodeTest, EachStepIsOfTheKindThatItsLineMakes)
{
    std::mt19937 random(3);
    for (const Placement& placement : Placements()) {
        SCOPED_TRACE(placement.name);
        for (int run = 0; run < 5; ++run) {
            const Schedule schedule{run % 2 == 0 ? Worker::Sort : Worker::Multiply,
                                    {static_cast<std::uint32_t>(random() % 200)}};
            const Outcome outcome = Traced(placement.bodies, schedule);
            std::array<std::size_t, 2> own{};
            for (const Event& event : outcome.events) {
                const CodeLocation at = Locate(event.worker, own[Slot(event.worker)]++);
                ASSERT_EQ(at.kind, event.kind)
                    << WorkerName(event.worker) << " step " << own[Slot(event.worker)];
                const Function& function = SourceOf(at.function);
                ASSERT_LT(at.line, function.lines.size());
                EXPECT_NE(function.lines[at.line].find(event.kind == Event::Insert ? "out <<"
                                                                                   : "Element("),
                          std::string::npos)
                    << function.lines[at.line];
            }
            EXPECT_EQ(own[0], StepsOf(Worker::Sort));
            EXPECT_EQ(own[1], StepsOf(Worker::Multiply));
        }
    }
}

TEST(ScheduleFileTest, ASavedScheduleComesBackAndAWrongOneIsNamed)
{
    const SavedSchedule saved{"mutu", "whole", {Worker::Multiply, {3, 40, 212}}};
    std::string problem;
    const SavedSchedule read = ParseSchedule(FormatSchedule(saved), problem);
    EXPECT_EQ(problem, "");
    EXPECT_EQ(read.program, "mutu");
    EXPECT_EQ(read.lock, "whole");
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
    Game game("galmee", *FindPlacement("none"), "unused.txt");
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
    Game game("mutu", *FindPlacement("whole"), "unused.txt");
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
        const Bodies& bodies = FindPlacement(name)->bodies;
        const FewestPreemptions table = FewestIn(ExploreGrowing(bodies, {}, {}));
        const FewestPreemptions played = SearchFewest(bodies);
        EXPECT_EQ(played.fewest, table.fewest);
        if (std::find(table.fewest.begin(), table.fewest.end(), -1) != table.fewest.end()) {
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
    Game game("galmee", *FindPlacement("none"), "unused.txt");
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
    Game game("galmee", *FindPlacement("none"), "unused.txt");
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
