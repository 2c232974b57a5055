// racelab play at the Windows console. The game composes each screen as
// text with colours; this file only puts it on the console and passes the
// keys on, redrawing when the console reports a new size.
//
// Where the console follows virtual-terminal sequences (Windows 10 and
// later) the screen is drawn with them, on the console's alternate screen;
// elsewhere, or with RACELAB_CLASSIC_CONSOLE=1 in the environment, cell by
// cell through the console's own calls, on a screen buffer that stands in
// for the user's while the game runs. Either way the user's screen and the
// console's modes come back at the end, after Ctrl+C as after q.

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/console_frame.h"
#include "cli/play_terminal.h"
#include "cli/report.h"

namespace racelab {

namespace {

// A console mode set while it lives, and the one before set back after.
class ConsoleMode {
public:
    // The mode is the one there was, with `add` set and `remove` cleared.
    ConsoleMode(HANDLE console, DWORD add, DWORD remove) : console_(console)
    {
        set_ = GetConsoleMode(console, &previous_) != 0 &&
            SetConsoleMode(console, (previous_ & ~remove) | add) != 0;
    }
    ConsoleMode(const ConsoleMode&) = delete;
    ConsoleMode& operator=(const ConsoleMode&) = delete;
    ~ConsoleMode()
    {
        if (set_)
            SetConsoleMode(console_, previous_);
    }
    bool Set() const { return set_; }

private:
    HANDLE console_;
    DWORD previous_ = 0;
    bool set_ = false;
};

// A screen buffer of the console, never shown unless made the active one;
// closed when it goes.
class ScreenBuffer {
public:
    ScreenBuffer()
        : handle_(CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            CONSOLE_TEXTMODE_BUFFER, nullptr))
    {
    }
    ScreenBuffer(const ScreenBuffer&) = delete;
    ScreenBuffer& operator=(const ScreenBuffer&) = delete;
    ~ScreenBuffer()
    {
        if (Made())
            CloseHandle(handle_);
    }
    bool Made() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return handle_; }

private:
    HANDLE handle_;
};

struct Size {
    std::size_t width = 0;
    std::size_t height = 0;
};

// The size of the console's window onto the buffer.
Size WindowSize(HANDLE buffer)
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(buffer, &info))
        throw std::runtime_error("cannot read the console's size");
    return {static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1),
            static_cast<std::size_t>(info.srWindow.Bottom - info.srWindow.Top + 1)};
}

// Whether the console follows virtual-terminal sequences, seen from the
// cursor's move on a screen buffer that is never shown: a console may take
// the mode and still print the sequences as text (Wine 8 does).
bool ConsoleFollowsSequences()
{
    const ScreenBuffer scratch;
    const wchar_t forward[] = L"\x1b[5C";
    DWORD written = 0;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    return scratch.Made() &&
        SetConsoleMode(scratch.Get(),
                       ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 &&
        WriteConsoleW(scratch.Get(), forward, 4, &written, nullptr) != 0 &&
        GetConsoleScreenBufferInfo(scratch.Get(), &info) != 0 && info.dwCursorPosition.X == 5 &&
        info.dwCursorPosition.Y == 0;
}

bool ClassicConsoleAsked()
{
    const char* asked = std::getenv("RACELAB_CLASSIC_CONSOLE");
    return asked != nullptr && std::string(asked) == "1";
}

// Where the game is drawn while it lives.
class Canvas {
public:
    Canvas() = default;
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    virtual ~Canvas() = default;
    // The size of the console's window, which the drawing fills.
    virtual Size Fit() = 0;
    virtual void Draw(const CellGrid& grid) = 0;
};

// Draws with virtual-terminal sequences on the console's alternate screen.
class SequenceCanvas final : public Canvas {
public:
    explicit SequenceCanvas(HANDLE output)
        : output_(output),
          mode_(output, ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING, 0)
    {
        if (!mode_.Set())
            throw std::runtime_error("the console takes no virtual-terminal sequences");
        Write("\x1b[?1049h\x1b[?25l");  // the alternate screen, no cursor
    }
    ~SequenceCanvas() override { Write("\x1b[0m\x1b[?25h\x1b[?1049l"); }

    Size Fit() override { return WindowSize(output_); }
    void Draw(const CellGrid& grid) override { Write(TerminalSequences(grid)); }

private:
    void Write(const std::string& ascii)
    {
        const std::wstring text(ascii.begin(), ascii.end());
        DWORD written = 0;
        WriteConsoleW(output_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }

    HANDLE output_;
    ConsoleMode mode_;
};

// The console's attributes for a colour, as the palette says a terminal
// shows it, on the user's own background; plain is the user's own colours.
WORD Attributes(Colour colour, WORD plain)
{
    const Shade& shade = ShadeOf(colour);
    const WORD background = plain & 0xF0;
    // A terminal's basic colour numbers red 1, green 2, blue 4; the
    // console's, blue 1, green 2, red 4.
    WORD foreground = 0;
    if ((shade.basic & 1) != 0)
        foreground |= FOREGROUND_RED;
    if ((shade.basic & 2) != 0)
        foreground |= FOREGROUND_GREEN;
    if ((shade.basic & 4) != 0)
        foreground |= FOREGROUND_BLUE;
    if (shade.reverse)  // the background's colour on the colour
        return static_cast<WORD>((foreground << 4) | (background >> 4));
    if (shade.dim)
        return background | FOREGROUND_INTENSITY;
    if (shade.basic == 0)
        return shade.bold ? static_cast<WORD>(plain | FOREGROUND_INTENSITY) : plain;
    return background | foreground | (shade.bold ? FOREGROUND_INTENSITY : 0);
}

// Draws cell by cell on a screen buffer of its own, shown in place of the
// user's while it lives, through the calls that every Windows console has.
class CellCanvas final : public Canvas {
public:
    explicit CellCanvas(HANDLE shown) : shown_(shown)
    {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (!buffer_.Made() || !GetConsoleScreenBufferInfo(shown, &info))
            throw std::runtime_error("cannot make a screen buffer of the console");
        plain_ = info.wAttributes;
        Resize(WindowSize(shown));
        const CONSOLE_CURSOR_INFO hidden{1, FALSE};
        SetConsoleCursorInfo(buffer_.Get(), &hidden);
        if (!SetConsoleActiveScreenBuffer(buffer_.Get()))
            throw std::runtime_error("cannot show a screen buffer of the console");
    }
    ~CellCanvas() override { SetConsoleActiveScreenBuffer(shown_); }

    Size Fit() override
    {
        const Size size = WindowSize(buffer_.Get());
        Resize(size);
        return size;
    }

    void Draw(const CellGrid& grid) override
    {
        std::vector<CHAR_INFO> cells(grid.Width() * grid.Height());
        for (std::size_t row = 0; row < grid.Height(); ++row)
            for (std::size_t column = 0; column < grid.Width(); ++column) {
                const Cell& cell = grid.At(column, row);
                CHAR_INFO& drawn = cells[row * grid.Width() + column];
                drawn.Char.UnicodeChar = static_cast<wchar_t>(cell.character);
                drawn.Attributes = Attributes(cell.colour, plain_);
            }
        // In bands of rows: older consoles take no more than 64 KiB a call.
        const std::size_t rowsAtOnce =
            std::max<std::size_t>(1, 8000 / std::max<std::size_t>(1, grid.Width()));
        for (std::size_t top = 0; top < grid.Height(); top += rowsAtOnce) {
            const std::size_t rows = std::min(rowsAtOnce, grid.Height() - top);
            SMALL_RECT region{0, static_cast<SHORT>(top), static_cast<SHORT>(grid.Width() - 1),
                              static_cast<SHORT>(top + rows - 1)};
            WriteConsoleOutputW(buffer_.Get(), &cells[top * grid.Width()],
                                COORD{static_cast<SHORT>(grid.Width()), static_cast<SHORT>(rows)},
                                COORD{0, 0}, &region);
        }
    }

private:
    // The buffer just as large as the window, so that nothing scrolls: the
    // window lies within the buffer at every step. A console may report
    // each change of the buffer's size as input, even one to the same size,
    // so a buffer of the right size is left alone: else every report would
    // bring another.
    void Resize(Size size)
    {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        GetConsoleScreenBufferInfo(buffer_.Get(), &info);
        const auto width = static_cast<SHORT>(size.width);
        const auto height = static_cast<SHORT>(size.height);
        if (info.dwSize.X == width && info.dwSize.Y == height)
            return;
        SetConsoleScreenBufferSize(
            buffer_.Get(), COORD{std::max(width, info.dwSize.X), std::max(height, info.dwSize.Y)});
        const SMALL_RECT window{0, 0, static_cast<SHORT>(width - 1),
                                static_cast<SHORT>(height - 1)};
        SetConsoleWindowInfo(buffer_.Get(), TRUE, &window);
        SetConsoleScreenBufferSize(buffer_.Get(), COORD{width, height});
    }

    HANDLE shown_;
    ScreenBuffer buffer_;
    WORD plain_ = 0;
};

// The sequences where the console follows them and the classic console is
// not asked for; else, or should the sequences fail after all, the cells.
std::unique_ptr<Canvas> OpenCanvas(HANDLE output)
{
    if (!ClassicConsoleAsked() && ConsoleFollowsSequences()) {
        try {
            return std::make_unique<SequenceCanvas>(output);
        } catch (const std::runtime_error&) {
        }
    }
    return std::make_unique<CellCanvas>(output);
}

// Ctrl+C and Ctrl+Break end the game as q does, with the screen and the
// modes set back: the handler marks the interruption and wakes the read of
// the console's input, which would otherwise wait for the next key, with an
// event that means nothing. One game at a time.
class Interruption {
public:
    explicit Interruption(HANDLE input)
    {
        input_ = input;
        happened_ = false;
        SetConsoleCtrlHandler(&OnControl, TRUE);
    }
    Interruption(const Interruption&) = delete;
    Interruption& operator=(const Interruption&) = delete;
    ~Interruption() { SetConsoleCtrlHandler(&OnControl, FALSE); }

    bool Happened() const { return happened_; }

private:
    static BOOL WINAPI OnControl(DWORD event)
    {
        if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
            return FALSE;  // closing the window ends the program as usual
        happened_ = true;
        INPUT_RECORD wake{};
        wake.EventType = FOCUS_EVENT;
        wake.Event.FocusEvent.bSetFocus = TRUE;
        DWORD written = 0;
        WriteConsoleInputW(input_, &wake, 1, &written);
        return TRUE;
    }

    static inline std::atomic<HANDLE> input_{};
    static inline std::atomic<bool> happened_{false};
};

// What the console's input brings next for the game.
struct Input {
    enum Kind { Key, Resized, Interrupted, Failed } kind;
    char key = 0;
    unsigned repeats = 0;
};

Input NextInput(HANDLE console, const Interruption& interruption)
{
    for (;;) {
        INPUT_RECORD record{};
        DWORD read = 0;
        if (!ReadConsoleInputW(console, &record, 1, &read))
            return {Input::Failed};
        if (interruption.Happened())
            return {Input::Interrupted};
        if (read == 0)
            continue;
        if (record.EventType == WINDOW_BUFFER_SIZE_EVENT)
            return {Input::Resized};
        if (record.EventType != KEY_EVENT)
            continue;
        // The game's keys are printable ASCII; arrows and function keys
        // come without a character and mean nothing to it.
        const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
        if (key.bKeyDown && key.uChar.UnicodeChar >= L' ' && key.uChar.UnicodeChar <= L'~')
            return {Input::Key, static_cast<char>(key.uChar.UnicodeChar),
                    std::max<unsigned>(1, key.wRepeatCount)};
    }
}

}  // namespace

bool TerminalPlayAvailable()
{
    return true;
}

int PlayAtTerminal(Player& player)
{
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    try {
        const ConsoleMode keys(input, ENABLE_WINDOW_INPUT | ENABLE_PROCESSED_INPUT,
                               ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_MOUSE_INPUT |
                                   ENABLE_VIRTUAL_TERMINAL_INPUT);
        if (!keys.Set())
            throw std::runtime_error("cannot read keys from the console");
        const Interruption interruption(input);
        const std::unique_ptr<Canvas> canvas = OpenCanvas(output);
        Size size = canvas->Fit();
        for (;;) {
            canvas->Draw(CellGrid(PlayScreen(player.Played(), size.width, size.height), size.width,
                                  size.height));
            const Input next = NextInput(input, interruption);
            switch (next.kind) {
            case Input::Key:
                for (unsigned i = 0; i < next.repeats; ++i)
                    if (player.Press(next.key) == Game::Answer::Quit)
                        return 0;
                break;
            case Input::Resized:
                size = canvas->Fit();
                break;
            case Input::Interrupted:
                return static_cast<int>(STATUS_CONTROL_C_EXIT);
            case Input::Failed:
                throw std::runtime_error("cannot read keys from the console");
            }
        }
    } catch (const std::runtime_error& error) {
        return Refuse(error.what());
    }
}

}  // namespace racelab
