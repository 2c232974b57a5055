// Running a program on Windows. There is no pseudo-terminal to offer here:
// a program run for its output gets a pipe or a file.

#define PSAPI_VERSION 2
#include "launch/launch.h"

#include <io.h>
#include <mutex>
#include <stdexcept>
#include <vector>
#include <windows.h>

// After windows.h, whose types it uses.
#include <psapi.h>

namespace racelab {

namespace {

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

}  // namespace

bool TerminalAvailable()
{
    return false;
}

Captured RunCaptured(const std::string& program, Capture capture)
{
    if (capture == Capture::Terminal)
        throw std::runtime_error("no pseudo-terminal on this system");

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
    if (capture == Capture::Pipe) {
        if (!CreatePipe(reader.Out(), writer.Out(), &inherit, 0))
            throw std::runtime_error("cannot make a pipe");
        SetHandleInformation(reader.Get(), HANDLE_FLAG_INHERIT, 0);
    } else {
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

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nothing.Get();
    startup.hStdOutput = writer.Get();
    startup.hStdError = nothing.Get();
    PROCESS_INFORMATION process{};
    std::string commandLine = "\"" + program + "\"";
    if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        nullptr, &startup, &process))
        throw std::runtime_error("cannot start " + program);
    Handle processHandle(process.hProcess);
    Handle threadHandle(process.hThread);
    nothing.Close();
    if (capture == Capture::Pipe)
        writer.Close();  // so that the read ends when the program's copy goes
    lock.unlock();

    Captured captured;
    if (capture == Capture::Pipe)
        ReadAll(reader.Get(), captured.output);
    WaitForSingleObject(processHandle.Get(), INFINITE);
    DWORD exitCode = 0;
    GetExitCodeProcess(processHandle.Get(), &exitCode);
    captured.exitStatus = static_cast<int>(exitCode);
    if (capture == Capture::File && SetFilePointer(writer.Get(), 0, nullptr, FILE_BEGIN) == 0)
        ReadAll(writer.Get(), captured.output);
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
    return _isatty(2) != 0;
}

bool StandardInputIsTerminal()
{
    return _isatty(0) != 0;
}

bool StandardOutputIsTerminal()
{
    return _isatty(1) != 0;
}

std::size_t PeakMemory()
{
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return 0;
    return counters.PeakWorkingSetSize;
}

}  // namespace racelab
