// racelab play: the learner is the scheduler, at a terminal or, with
// --keys, from a script that prints the last screen.

#include <cstdio>
#include <fstream>
#include <iterator>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/picture_files.h"
#include "cli/play_terminal.h"
#include "cli/report.h"
#include "console.h"
#include "launch/launch.h"
#include "views/play.h"

namespace racelab {

namespace {

// Reads "WxH", each a number from 20 to 1000; whether it could.
bool ReadSize(const std::string& size, std::size_t& width, std::size_t& height)
{
    const auto number = [](const std::string& text, std::size_t& into) {
        if (text.empty() || text.size() > 4 ||
            text.find_first_not_of("0123456789") != std::string::npos)
            return false;
        into = std::stoul(text);
        return into >= 20 && into <= 1000;
    };
    const std::size_t x = size.find('x');
    return x != std::string::npos && number(size.substr(0, x), width) &&
        number(size.substr(x + 1), height);
}

}  // namespace

Game::Answer Press(Game& game, char key)
{
    const Game::Answer answer = game.Press(key);
    if (answer == Game::Answer::Save)
        game.Stored(!WriteFile(game.SaveName(), game.ToSave()).has_value());
    return answer;
}

int Execute(const PlayCommand& command)
{
    const ProgramOf program = FindProgram(command.program);
    const Variant* variant = VariantFor(program, command.variant);
    if (variant == nullptr)
        return Refuse(program.lesson->NotAVariant(command.variant));

    std::string keys = command.keys;
    if (!command.keyFile.empty()) {
        std::ifstream file(command.keyFile, std::ios::binary);
        if (!file)
            return Refuse("cannot read the keys from " + command.keyFile);
        keys.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    const bool scripted = !command.keys.empty() || !command.keyFile.empty();
    if (!scripted) {
        if (!StandardInputIsTerminal() || !StandardOutputIsTerminal())
            return Refuse("play draws its screen at a terminal, and standard input or output is "
                          "not one; --keys plays a script without one");
        if (!TerminalPlayAvailable())
            return Refuse("this build of racelab has no terminal library to play with; --keys "
                          "plays a script without one");
    }

    Game game(*program.lesson, command.program, *variant, command.save);
    if (!scripted)
        return PlayAtTerminal(game);
    // Each key is answered as at a terminal, screen and all; the last
    // screen is printed.
    for (const char key : keys) {
        if (key == ' ' || key == '\n' || key == '\r' || key == '\t')
            continue;
        if (Press(game, key) == Game::Answer::Quit)
            break;
        (void)PlayScreen(game, command.width, command.height);
    }
    for (const ScreenLine& line : PlayScreen(game, command.width, command.height)) {
        std::string text = line.text;
        text.erase(text.find_last_not_of(' ') + 1);
        SayLine(text);
    }
    runtime::cout.Flush();
    return 0;
}

CommandLine PlayCommandLine()
{
    // The command, and the size as given.
    struct Line {
        PlayCommand command;
        std::string size;
    };
    auto line = std::make_shared<Line>();
    static const char* const kUsage =
        "play [PROGRAM] [--variant NAME] [--keys KEYS|--key-file FILE] [--size WxH] "
        "[--save FILE]";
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
        },
        [line]() -> int {
            if (!line->size.empty() &&
                !ReadSize(line->size, line->command.width, line->command.height))
                return UsageError("--size is the screen's width and height, such as 80x24, "
                                  "each from 20 to 1000, and " +
                                      line->size + " is not",
                                  "play", kUsage);
            int status = 0;
            if (!ChooseVariant(line->command.program, line->command.variant, "play", kUsage,
                               status))
                return status;
            return Execute(line->command);
        }};
}

}  // namespace racelab
