/*
 * Checks, before any work, whether a file can be written at a path or files can be written into a
 * directory, and writes or appends text afterwards. Each function returns a one-sentence reason on
 * failure or nothing on success. CannotWrite tests by opening the file for appending, then removes
 * it only if the test created it. WriteFile and AppendLine share one writer that differs only in
 * the fopen mode. errno is cleared before each C call so that LastError reports that call's cause.
 */
#include "cli/picture_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace racelab {

namespace {

namespace fs = std::filesystem;

// The deleter lets every early return close the file.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string Failed(const std::string& path, const char* why)
{
    std::string sentence = "cannot write ";
    sentence += path;
    sentence += ": ";
    sentence += why;
    return sentence;
}

const char* LastError()
{
    // errno stays zero when a call fails without setting it.
    return errno != 0 ? std::strerror(errno) : "the system gave no reason";
}

}  // namespace

std::optional<std::string> CannotWrite(const std::string& path)
{
    std::error_code error;
    // With the error_code overload, a missing path gives a not-found status instead of throwing.
    const fs::file_status status = fs::status(path, error);
    if (fs::is_directory(status))
        return path + " is a directory; name the file to write the picture into";
    const bool existed = fs::exists(status);
    if (!existed) {
        const fs::path parent = fs::path(path).parent_path();
        // An empty parent, as for "out.png", means the current directory and needs no check.
        if (!parent.empty() && !fs::is_directory(parent, error))
            return Failed(path, ("there is no directory " + parent.string()).c_str());
    }
    // Appending to nothing changes a file that is there.
    errno = 0;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "ab"));
    if (!file)
        return Failed(path, LastError());
    // The file is closed before any removal, so the probe holds it open no longer.
    file.reset();
    // Only a file this call created is removed; an error from the removal is ignored.
    if (!existed)
        fs::remove(path, error);
    return std::nullopt;
}

std::optional<std::string> CannotWriteInto(const std::string& directory)
{
    std::error_code error;
    const fs::file_status status = fs::status(directory, error);
    if (fs::exists(status) && !fs::is_directory(status))
        return directory + " is not a directory; name a directory to write the pictures into";
    if (!fs::exists(status) && !fs::create_directories(directory, error))
        return "cannot make the directory " + directory + ": " + error.message();
    return std::nullopt;
}

namespace {

std::optional<std::string> Write(const std::string& path, const std::string& text, const char* mode)
{
    errno = 0;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), mode));
    if (!file)
        return Failed(path, LastError());
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), file.get()) != text.size() ||
        std::fflush(file.get()) != 0)
        return Failed(path, LastError());
    // release hands the file over so the deleter does not close it a second time; a failing fclose
    // can report data lost in buffering.
    if (std::fclose(file.release()) != 0)
        return Failed(path, LastError());
    return std::nullopt;
}

}  // namespace

std::optional<std::string> WriteFile(const std::string& path, const std::string& text)
{
    return Write(path, text, "wb");
}

std::optional<std::string> AppendLine(const std::string& path, const std::string& line)
{
    return Write(path, line + "\n", "ab");
}

}  // namespace racelab
