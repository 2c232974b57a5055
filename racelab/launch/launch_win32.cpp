// Running a program on Windows, its standard output a console, a pipe or a
// file. The console is a screen buffer of racelab's own console that is
// never shown: the program shares racelab's console and writes to the
// buffer as to a console window, each insertion at once, and the buffer's
// text is read back when the program has ended.

#define PSAPI_VERSION 2
#include "launch/launch.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>
#include <windows.h>

// After windows.h, whose types it uses.
#include <psapi.h>

#include "launch/console_text.h"

namespace racelab {

namespace {

// The pipe's buffer: far more than any of the programs prints, so that
// one never waits to write while racelab waits for it to end.
constexpr DWORD kPipeBytes = 1u << 20;

// A handle that closes itself.
class Handle {
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { Close(); }
    HANDLE Get() const { return handle_; }
    HANDLE* Out() { return &handle_; }
    void Close()
    {
        if (handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr)
            CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle_;
};

void ReadAll(HANDLE handle, std::string& into)
{
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(handle, chunk, sizeof chunk, &got, nullptr) && got > 0)
        into.append(chunk, got);
}

// A new screen buffer of racelab's console, inheritable; none
// (INVALID_HANDLE_VALUE) where racelab has no console.
HANDLE MakeScreenBuffer()
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                     CONSOLE_TEXTMODE_BUFFER, nullptr);
}

// A screen buffer of racelab's own console, never shown, for one program to
// write to as to a console window: every cell unwritten, the cursor at the
// top left, the modes of a new console. Rows far wider than mutu's and
// galmee's lines, and far more of them than they print.
class ConsoleScreen {
public:
    static constexpr SHORT kWidth = 512;
    static constexpr SHORT kHeight = 100;

    // Throws when racelab has no console.
    ConsoleScreen() : buffer_(MakeScreenBuffer())
    {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (buffer_.Get() == INVALID_HANDLE_VALUE ||
            !GetConsoleScreenBufferInfo(buffer_.Get(), &info))
            throw std::runtime_error("racelab has no console to run the program at");
        // No smaller than its window, as a console wants.
        const auto windowWidth = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
        const auto windowHeight = static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1);
        size_ = {std::max(kWidth, windowWidth), std::max(kHeight, windowHeight)};
        DWORD filled = 0;
        if (!SetConsoleScreenBufferSize(buffer_.Get(), size_) ||
            !SetConsoleMode(buffer_.Get(), ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT) ||
            !FillConsoleOutputCharacterW(buffer_.Get(), kUnwritten,
                                         static_cast<DWORD>(size_.X) * size_.Y, COORD{0, 0},
                                         &filled) ||
            !SetConsoleCursorPosition(buffer_.Get(), COORD{0, 0}))
            throw std::runtime_error("cannot make a console's screen to run the program at");
    }

    HANDLE Get() const { return buffer_.Get(); }

    // The bytes the program wrote, in the console's code page, which its
    // writes were read in.
    std::string Text(const std::string& program) const
    {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (!GetConsoleScreenBufferInfo(buffer_.Get(), &info))
            throw std::runtime_error("cannot read the console's screen that " + program +
                                     " wrote to");
        ConsoleRows screen;
        screen.width = static_cast<std::size_t>(size_.X);
        screen.height = static_cast<std::size_t>(size_.Y);
        screen.cursorColumn = static_cast<std::size_t>(info.dwCursorPosition.X);
        screen.cursorRow = static_cast<std::size_t>(info.dwCursorPosition.Y);
        for (SHORT row = 0; row <= info.dwCursorPosition.Y; ++row) {
            std::wstring cells(screen.width, kUnwritten);
            DWORD read = 0;
            ReadConsoleOutputCharacterW(buffer_.Get(), cells.data(), size_.X, COORD{0, row}, &read);
            cells.resize(read);
            screen.rows.push_back(std::move(cells));
        }
        const WrittenText written = ReadBack(screen);
        if (written.refusal != nullptr)
            throw std::runtime_error("what " + program +
                                     " printed cannot be read back from a console as it was: " +
                                     written.refusal + "; --pipe or --file capture it whole");
        return Bytes(written.text);
    }

private:
    static std::string Bytes(const std::wstring& text)
    {
        if (text.empty())
            return {};
        const UINT codePage = GetConsoleOutputCP();
        const int length = WideCharToMultiByte(
            codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
        std::string bytes(static_cast<std::size_t>(std::max(length, 0)), '\0');
        WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), bytes.data(),
                            length, nullptr, nullptr);
        return bytes;
    }

    Handle buffer_;
    COORD size_{};
};

// A console, not merely a character device, which the null device is too.
bool IsConsole(DWORD standardHandle)
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(standardHandle), &mode) != 0;
}

// Through a pipe or into a file: what the program's standard output will
// be (`writer`, inheritable), and for a pipe where racelab reads it
// (`reader`); a file racelab reads from `writer` when the program is done.
// At a console, neither: the program writes to the console's screen.
void OpenOutput(Capture capture, SECURITY_ATTRIBUTES& inherit, Handle& reader, Handle& writer)
{
    if (capture == Capture::Pipe) {
        // Room for all a program prints, which is read once it has ended.
        if (!CreatePipe(reader.Out(), writer.Out(), &inherit, kPipeBytes))
            throw std::runtime_error("cannot make a pipe");
        SetHandleInformation(reader.Get(), HANDLE_FLAG_INHERIT, 0);
    } else if (capture == Capture::File) {
        char directory[MAX_PATH];
        char path[MAX_PATH];
        if (GetTempPathA(MAX_PATH, directory) == 0 ||
            GetTempFileNameA(directory, "rl", 0, path) == 0)
            throw std::runtime_error("cannot make a temporary file");
        *writer.Out() = CreateFileA(path, GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (writer.Get() == INVALID_HANDLE_VALUE)
            throw std::runtime_error("cannot make a temporary file");
    }
}

}  // namespace

const char* CaptureName(Capture capture)
{
    return capture == Capture::Terminal ? "a console"
        : capture == Capture::Pipe      ? "a pipe"
                                        : "a file";
}

std::optional<std::string> TerminalMissing()
{
    const Handle probe(MakeScreenBuffer());
    if (probe.Get() != INVALID_HANDLE_VALUE)
        return std::nullopt;
    return "racelab has no console here to give the program; run racelab in a console window "
           "(Command Prompt, PowerShell, Windows Terminal) to see the race as it shows there.";
}

Captured RunCaptured(const std::string& program, Capture capture, unsigned limitMs)
{
    // Made before the lock below: a console's screen may be inherited by a
    // program that another thread starts meanwhile, which never writes to
    // it and keeps nothing open that racelab waits for.
    std::optional<ConsoleScreen> console;
    if (capture == Capture::Terminal)
        console.emplace();

    // Inheritable handles made while another thread starts a program would
    // be inherited by it and keep a pipe open after ours ends: they are made
    // and handed over one thread at a time.
    static std::mutex starting;
    std::unique_lock lock(starting);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    Handle nothing(CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    Handle reader;
    Handle writer;
    OpenOutput(capture, inherit, reader, writer);

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nothing.Get();
    startup.hStdOutput = console ? console->Get() : writer.Get();
    startup.hStdError = nothing.Get();
    PROCESS_INFORMATION process{};
    std::string commandLine = "\"" + program + "\"";
    // At a console the program shares racelab's. Through a pipe or into a
    // file it needs none and gets none: a console program that a process
    // without a console starts would get a new console, and a window, of
    // its own each time.
    const DWORD consoleFlags = console ? 0 : DETACHED_PROCESS;
    if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, consoleFlags,
                        nullptr, nullptr, &startup, &process))
        throw std::runtime_error("cannot start " + program);
    Handle processHandle(process.hProcess);
    Handle threadHandle(process.hThread);
    nothing.Close();
    if (capture == Capture::Pipe)
        writer.Close();  // so that the read ends when the program's copy goes
    lock.unlock();

    Captured captured;
    if (WaitForSingleObject(processHandle.Get(), limitMs) == WAIT_TIMEOUT) {
        TerminateProcess(processHandle.Get(), 1);
        WaitForSingleObject(processHandle.Get(), INFINITE);
        captured.cutOff = true;
    }
    if (capture == Capture::Pipe)
        ReadAll(reader.Get(), captured.output);
    DWORD exitCode = 0;
    GetExitCodeProcess(processHandle.Get(), &exitCode);
    captured.exitStatus = static_cast<int>(exitCode);
    if (capture == Capture::File && SetFilePointer(writer.Get(), 0, nullptr, FILE_BEGIN) == 0)
        ReadAll(writer.Get(), captured.output);
    if (console)
        captured.output = console->Text(program);
    return captured;
}

std::string ProgramBeside(const std::string& name)
{
    std::vector<char> path(32768);
    const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0 || length >= path.size())
        return name;
    std::string text(path.data(), length);
    return text.substr(0, text.find_last_of("\\/") + 1) + name + ".exe";
}

bool StandardErrorIsTerminal()
{
    return IsConsole(STD_ERROR_HANDLE);
}

bool StandardInputIsTerminal()
{
    return IsConsole(STD_INPUT_HANDLE);
}

bool StandardOutputIsTerminal()
{
    return IsConsole(STD_OUTPUT_HANDLE);
}

std::size_t PeakMemory()
{
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return 0;
    return counters.PeakWorkingSetSize;
}

std::string ReadTypedLine(std::size_t most)
{
    std::string line;
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (!IsConsole(STD_INPUT_HANDLE)) {
        for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar())
            if (line.size() < most)
                line += static_cast<char>(c);
    } else {
        // The console hands the line over in pieces when it is long; it
        // ends with CR LF once Enter is pressed.
        std::wstring typed;
        wchar_t piece[256];
        DWORD got = 0;
        while (ReadConsoleW(input, piece, 256, &got, nullptr) && got > 0) {
            typed.append(piece, got);
            if (typed.back() == L'\n')
                break;
        }
        typed = typed.substr(0, typed.find_first_of(L"\r\n"));
        const int length = WideCharToMultiByte(
            CP_UTF8, 0, typed.data(), static_cast<int>(typed.size()), nullptr, 0, nullptr, nullptr);
        line.assign(static_cast<std::size_t>(std::max(length, 0)), '\0');
        WideCharToMultiByte(CP_UTF8, 0, typed.data(), static_cast<int>(typed.size()), line.data(),
                            length, nullptr, nullptr);
        line.resize(std::min(line.size(), most));
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

std::filesystem::path SettingsFolder()
{
    // Wide, so that a profile's folder named in any script is found.
    const wchar_t* appData = _wgetenv(L"APPDATA");
    if (appData == nullptr || appData[0] == L'\0')
        return {};
    return std::filesystem::path(appData) / "racelab";
}

}  // namespace racelab
