/*
 * Runs a program on Windows and captures its exit code and output. It builds a quoted command line
 * and, when extra entries are given, a full environment block. It opens inheritable handles for
 * the three standard streams and starts the child with them. Each handle is held in a Handle, so
 * it is closed on every path, thrown errors included. After the start, the parent closes its
 * copies of the child's handles before it waits. A pipe is read on a second thread while the wait
 * keeps to the patience. File captures are read from a TempDir once the child has ended.
 */
#include "run_program.h"

#include <cstring>
#include <stdexcept>
#include <thread>
#include <windows.h>

#include "temp_dir.h"

namespace testing_support {

namespace {

// Wine shows the Unix root as drive Z:, the full device included.
constexpr const char* kFullDevice = "Z:\\dev\\full";

// The exit code of a program ended for running past its patience.
constexpr UINT kEndedForHanging = 0xDEAD;

// Quotes one argument so that the C runtime's command-line parser gives it
// back unchanged.
std::string Quote(const std::string& argument)
{
    // A nonempty argument without blank, tab or quote passes as it is. An empty one is quoted as
    // "" so that it still counts as an argument.
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos)
        return argument;
    std::string quoted = "\"";
    for (std::size_t i = 0;; ++i) {
        // Backslashes are counted first, because their meaning depends on what follows them.
        std::size_t backslashes = 0;
        for (; i < argument.size() && argument[i] == '\\'; ++i)
            ++backslashes;
        if (i == argument.size()) {
            quoted.append(2 * backslashes, '\\');
            break;
        }
        // Before a quote, n backslashes become 2n + 1: n escaped pairs, then one that escapes the
        // quote. For example, say "hi" becomes "say \"hi\"". Elsewhere, backslashes stay as they
        // are.
        quoted.append(argument[i] == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        quoted.push_back(argument[i]);
    }
    return quoted + "\"";
}

// A handle that closes itself.
class Handle {
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { Close(); }
    HANDLE Get() const { return handle_; }
    // Gives the slot for calls that fill in a handle. Whatever the slot held is overwritten
    // without being closed, so use it only on an empty Handle.
    HANDLE* Out() { return &handle_; }
    void Close()
    {
        // Both INVALID_HANDLE_VALUE and null count as holding nothing. Close leaves the Handle
        // empty, so a second Close does nothing.
        if (handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr)
            CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle_;
};

HANDLE OpenInheritable(const std::string& path, DWORD access, DWORD disposition)
{
    // The handle is marked inheritable, so the child gets it when CreateProcessA is called with
    // inheritance on.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE handle = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      &inherit, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot open " + path);
    return handle;
}

}  // namespace

// A cross build names the programs by their Unix paths.
std::string NativePath(const std::filesystem::path& path)
{
    std::string text = path.string();
    // For example, /tmp/x/prog becomes Z:\tmp\x\prog. A relative path only has its slashes turned.
    if (!text.empty() && text[0] == '/')
        text = "Z:" + text;
    for (char& c : text)
        if (c == '/')
            c = '\\';
    return text;
}

ProgramResult RunProgram(const Launch& launch)
{
    TempDir capture;
    const auto outPath = capture.Path() / "stdout";
    const auto errPath = capture.Path() / "stderr";

    std::string commandLine = Quote(NativePath(launch.program));
    for (const auto& argument : launch.arguments) {
        commandLine += ' ';
        commandLine += Quote(argument);
    }

    // The environment block: this process's, then the extra entries.
    std::string environment;
    // With no extra entries, the block stays empty and null is passed, so the child gets this
    // process's environment. Otherwise each entry ends in a NUL, and one more NUL ends the block.
    if (!launch.extraEnvironment.empty()) {
        char* strings = GetEnvironmentStringsA();
        for (const char* entry = strings; *entry != '\0'; entry += std::strlen(entry) + 1)
            environment.append(entry, std::strlen(entry) + 1);
        FreeEnvironmentStringsA(strings);
        for (const auto& entry : launch.extraEnvironment)
            environment.append(entry.c_str(), entry.size() + 1);
        environment.push_back('\0');
    }

    // Without an input file, the child reads the NUL device and sees the end of input at once.
    Handle input(OpenInheritable(launch.standardInput.empty() ? std::string("NUL")
                                                              : launch.standardInput.string(),
                                 GENERIC_READ, OPEN_EXISTING));
    Handle error(OpenInheritable(errPath.string(), GENERIC_WRITE, CREATE_ALWAYS));
    Handle output;
    Handle pipeRead;
    switch (launch.output) {
    case StandardOutput::File:
        *output.Out() = OpenInheritable(outPath.string(), GENERIC_WRITE, CREATE_ALWAYS);
        break;
    case StandardOutput::DevFull:
        *output.Out() = OpenInheritable(kFullDevice, GENERIC_WRITE, OPEN_EXISTING);
        break;
    case StandardOutput::Pipe:
    case StandardOutput::ClosedPipe: {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        if (!CreatePipe(pipeRead.Out(), output.Out(), &inherit, 0))
            throw std::runtime_error("cannot make a pipe");
        // Only the write end may pass to the child. A child that held the read end would keep
        // ClosedPipe writes from failing, and the reader would never see the end.
        SetHandleInformation(pipeRead.Get(), HANDLE_FLAG_INHERIT, 0);
        if (launch.output == StandardOutput::ClosedPipe)
            pipeRead.Close();
        break;
    }
    }

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    // Without this flag, the three hStd fields are ignored.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.Get();
    startup.hStdOutput = output.Get();
    startup.hStdError = error.Get();
    PROCESS_INFORMATION process{};
    const std::string workDir = launch.workingDirectory.string();
    const DWORD consoleFlags = launch.console ? CREATE_NO_WINDOW : DETACHED_PROCESS;
    // Inheritance must be on for the three handles to reach the child. The command line is passed
    // as a writable buffer, because CreateProcessA may change it.
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, consoleFlags,
                        environment.empty() ? nullptr : environment.data(), workDir.c_str(),
                        &startup, &process))
        throw std::runtime_error("cannot start " + commandLine);
    Handle processHandle(process.hProcess);
    Handle threadHandle(process.hThread);
    // Only the child may hold the write ends now, so that reading the pipe
    // ends when the child is done.
    output.Close();
    error.Close();
    input.Close();

    ProgramResult result;
    // The pipe is read beside the wait, so that a child that hangs with the
    // pipe open is still ended when the patience runs out.
    std::thread reader;
    if (launch.output == StandardOutput::Pipe) {
        // Reading stops once ReadFile fails or gives nothing, which happens after every write end
        // is closed.
        reader = std::thread([&result, &pipeRead] {
            char chunk[4096];
            DWORD got = 0;
            while (ReadFile(pipeRead.Get(), chunk, sizeof chunk, &got, nullptr) && got > 0)
                result.standardOutput.append(chunk, got);
        });
    }
    // A patience of zero means the wait has no limit.
    const DWORD patienceMs =
        launch.patience.count() > 0 ? static_cast<DWORD>(launch.patience.count()) : INFINITE;
    if (WaitForSingleObject(processHandle.Get(), patienceMs) == WAIT_TIMEOUT) {
        // The exit status of a program ended this way is then kEndedForHanging.
        TerminateProcess(processHandle.Get(), kEndedForHanging);
        result.ranOutOfPatience = true;
        // Waits until the ending is complete, so that GetExitCodeProcess reports the final code.
        WaitForSingleObject(processHandle.Get(), INFINITE);
    }
    if (reader.joinable())
        reader.join();
    DWORD exitCode = 0;
    GetExitCodeProcess(processHandle.Get(), &exitCode);
    result.exitStatus = static_cast<int>(exitCode);
    if (launch.output == StandardOutput::File)
        result.standardOutput = ReadWholeFile(outPath);
    result.standardError = ReadWholeFile(errPath);
    return result;
}

bool FullDeviceAvailable()
{
    // Only checks that the device opens for writing.
    const Handle device(CreateFileA(kFullDevice, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return device.Get() != INVALID_HANDLE_VALUE;
}

}  // namespace testing_support
