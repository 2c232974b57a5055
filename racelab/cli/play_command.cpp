// racelab play: the learner is the scheduler, at a terminal or, with
// --keys, from a script that prints the last screen.

#include <cstdio>
#include <fstream>
#include <iterator>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/learner_name.h"
#include "cli/picture_files.h"
#include "cli/play_terminal.h"
#include "cli/report.h"
#include "console.h"
#include "launch/launch.h"
#include "receipts/receipt.h"
#include "views/play.h"

namespace racelab {

namespace {

// Reads "WxH", each a number from 20 to 1000; whether it could.
bool ReadSize(const std::string& size, std::size_t& width, std::size_t& height)
{
    // At most four digits keeps stoul from overflowing. "80x24" splits at the x into "80" and
    // "24", both in range. "x24" gives an empty width and fails, and "5000" fails the range check.
    const auto number = [](const std::string& text, std::size_t& into) {
        if (text.empty() || text.size() > 4 ||
            text.find_first_not_of("0123456789") != std::string::npos)
            return false;
        into = std::stoul(text);
        return into >= 20 && into <= 1000;
    };
    // The split is at the first x, so in "80x24x3" the height is "24x3", which the digit check
    // rejects.
    const std::size_t x = size.find('x');
    return x != std::string::npos && number(size.substr(0, x), width) &&
        number(size.substr(x + 1), height);
}

// The receipts made, for copying from the terminal once the screen is gone.
void SayReceipts(const Player& player)
{
    for (const std::string& receipt : player.Receipts())
        SayLine("Receipt: " + receipt);
    // The flush makes the receipts appear before the program exits.
    runtime::cout.Flush();
}

}  // namespace

Player::Player(Game& game, std::string name, std::string receiptFile)
    : game_(game), name_(std::move(name)), receiptFile_(std::move(receiptFile))
{
}

Game::Answer Player::Press(char key)
{
    // Won is read before the press, so a receipt is kept only on the key that turns a game not yet
    // won into a won one; later keys after a win make no duplicate.
    const bool won = game_.Won();
    const Game::Answer answer = game_.Press(key);
    if (answer == Game::Answer::Save)
        game_.Stored(!WriteFile(game_.SaveName(), game_.ToSave()).has_value());
    if (!won && game_.Won())
        KeepReceipt();
    return answer;
}

void Player::KeepReceipt()
{
    const auto receipt = ReceiptOfWin(game_, name_);
    // When no receipt comes back, the learner is told to give a name.
    if (!receipt) {
        game_.Note("No receipt without your name: racelab play --name NAME gives it.");
        return;
    }
    // The receipt is listed before it is appended, so SayReceipts still prints it even when the
    // file cannot take it.
    receipts_.push_back(FormatReceipt(*receipt));
    if (const auto failed = AppendLine(receiptFile_, receipts_.back()))
        game_.Note("Your receipt could not be kept: " + *failed + ".");
    else
        game_.Note("Your receipt is in " + receiptFile_ + ": hand it in, and racelab check " +
                   receiptFile_ + " checks it.");
}

int Execute(const PlayCommand& command)
{
    const ProgramOf program = FindProgram(command.program);
    const Variant* variant = VariantFor(program, command.variant);
    if (variant == nullptr)
        return Refuse(program.lesson->NotAVariant(command.variant));

    // A key file, when named, takes the place of any --keys text.
    std::string keys = command.keys;
    if (!command.keyFile.empty()) {
        std::ifstream file(command.keyFile, std::ios::binary);
        if (!file)
            return Refuse("cannot read the keys from " + command.keyFile);
        keys.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    // Scripted is judged by the options given, not by the keys read: an empty key file still plays
    // without a terminal and prints the first screen.
    const bool scripted = !command.keys.empty() || !command.keyFile.empty();
    if (!scripted) {
        if (!StandardInputIsTerminal() || !StandardOutputIsTerminal())
            return Refuse("play draws its screen at a terminal, and standard input or output is "
                          "not one; --keys plays a script without one");
        if (!TerminalPlayAvailable())
            return Refuse("this build of racelab has no terminal library to play with; --keys "
                          "plays a script without one");
    }

    // With no --name, the kept name is used. A given name that comes back empty fails on the next
    // line.
    std::string name = command.name.empty() ? KeptName() : ReceiptName(command.name);
    if (!command.name.empty() && name.empty())
        return Refuse("--name needs a name to put on receipts, and what it was given holds "
                      "no letter");
    // The name is asked for only at a terminal; a scripted run with no name plays on and makes no
    // receipts.
    if (name.empty() && !scripted)
        name = AskName();
    // The name is kept only when it differs from the kept one; failing to keep it is reported, and
    // play goes on.
    if (!name.empty() && name != KeptName())
        if (const auto failed = KeepName(name))
            SayLine("Your name is not kept for next time: " + *failed + ".");

    Game game(*program.lesson, command.program, *variant, command.save);
    if (!command.challenge.empty() && !game.ChooseChallenge(command.challenge))
        return Refuse(program.lesson->NotAChallenge(command.challenge));
    Player player(game, name, command.receipts);
    if (!scripted) {
        const int status = PlayAtTerminal(player);
        // At a terminal, the receipts are printed once the full screen is gone, so they can be
        // copied.
        SayReceipts(player);
        return status;
    }
    // Each key is answered as at a terminal, screen and all; the last
    // screen is printed.
    for (const char key : keys) {
        // Whitespace is skipped, so a script may be spaced out or split across lines.
        if (key == ' ' || key == '\n' || key == '\r' || key == '\t')
            continue;
        if (player.Press(key) == Game::Answer::Quit)
            break;
        (void)PlayScreen(game, command.width, command.height);
    }
    for (const ScreenLine& line : PlayScreen(game, command.width, command.height)) {
        std::string text = line.text;
        // Trailing spaces are cut. For a line of spaces alone, find_last_not_of gives npos, and
        // npos + 1 wraps to 0, so the whole line is erased.
        text.erase(text.find_last_not_of(' ') + 1);
        SayLine(text);
    }
    SayReceipts(player);
    // A scripted run gives status 0 whether the keys quit the game or simply ran out.
    return 0;
}

CommandLine PlayCommandLine()
{
    // The command, and the size as given.
    struct Line {
        PlayCommand command;
        std::string size;
    };
    // The shared Line lets the option setup and the run step, both called after this function
    // returns, fill and read the same command.
    auto line = std::make_shared<Line>();
    static const char* const kUsage =
        "play [PROGRAM] [--variant NAME] [--challenge KIND] [--keys KEYS|--key-file FILE] "
        "[--size WxH] [--save FILE] [--name NAME] [--receipts FILE]";
    return {
        "play",
        kUsage,
        "",
        "",
        {{"--keys", "--key-file"}},
        [line](CLI::App& app) {
            app.description(
                "You are the scheduler: the threads' own code, each with the line of its next "
                "step marked, the shared cells with the values each thread holds, the output so "
                "far; keys step each thread, undo and restart, and challenges ask for each "
                "kind of damage. With --keys, or --key-file, it plays those keys and prints the "
                "last screen, without a terminal.");
            app.add_option("program", line->command.program,
                           "a program of the suite (racelab lessons), galmee when not given: " +
                               ProgramNames())
                ->check(Program());
            AddVariantOption(app, line->command.variant);
            app.add_option("--keys", line->command.keys, "the keys to play, then print the screen");
            app.add_option("--key-file", line->command.keyFile, "the keys, from a file");
            app.add_option("--size", line->size,
                           "the printed screen's width and height, WxH (80x24)");
            app.add_option("--save", line->command.save,
                           "where w saves the schedule (racelab-schedule.txt)");
            app.add_option("--challenge", line->command.challenge,
                           "the challenge to begin with, by the name of its kind of damage "
                           "(lost-value, deadlock, ...: racelab lessons lists them)")
                ->type_name("KIND");
            app.add_option("--name", line->command.name,
                           "your name, for the receipt of each challenge you win; kept for "
                           "next time (asked for at a terminal when none is kept)");
            app.add_option("--receipts", line->command.receipts,
                           "the file that each receipt is added to (racelab-receipts.txt)")
                ->type_name("FILE");
        },
        [line]() -> int {
            // The size is read only when given; otherwise the command's own width and height stay.
            if (!line->size.empty() &&
                !ReadSize(line->size, line->command.width, line->command.height))
                return UsageError("--size is the screen's width and height, such as 80x24, "
                                  "each from 20 to 1000, and " +
                                      line->size + " is not",
                                  "play", kUsage);
            int status = 0;
            // ChooseVariant fills in the status to return when it refuses.
            if (!ChooseVariant(line->command.program, line->command.variant, "play", kUsage,
                               status))
                return status;
            return Execute(line->command);
        }};
}

}  // namespace racelab
