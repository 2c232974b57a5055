/*
 * Reads a command's input, from a named file or from standard input, into Input.bytes. Reading
 * stops once more than `most` bytes are held, so a caller can tell an input that is too large.
 * Each failure becomes a sentence in Input.problem rather than an exception: a missing path, a
 * directory, a file that cannot be opened, or a read error.
 */
#include "cli/input_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "cli/report.h"
#include "console.h"
#include "launch/launch.h"

namespace racelab {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

void ReadAll(std::FILE* file, std::size_t most, Input& input)
{
    char block[65536];
    // The loop runs while no more than `most` bytes are held, so it can overshoot by up to one 64
    // KiB block. A short read ends it, at end of file or on an error, and ferror tells the two
    // apart.
    while (input.bytes.size() <= most) {
        const std::size_t got = std::fread(block, 1, sizeof block, file);
        input.bytes.append(block, got);
        if (got < sizeof block) {
            if (std::ferror(file) != 0)
                input.problem = "cannot read " + input.name + ": " + std::strerror(errno);
            return;
        }
    }
}

}  // namespace

Input InputFile::Run() const
{
    Input input;
    if (file.empty() || file == "-") {
        input.name = "standard input";
        if (StandardInputIsTerminal()) {
            runtime::ConsoleStream& err = StandardError();
            const std::string line = asked +
                ", then end it with Ctrl-D on a line of its own (Ctrl-Z and Enter on Windows).";
            err << line.c_str() << runtime::endl;
        }
        ReadAll(stdin, most, input);
        return input;
    }
    input.name = file;
    std::error_code error;
    // The error_code form does not throw; any status other than not_found or directory is left for
    // fopen to report.
    const auto status = std::filesystem::status(file, error);
    if (status.type() == std::filesystem::file_type::not_found) {
        input.problem = file + " does not exist";
        return input;
    }
    if (status.type() == std::filesystem::file_type::directory) {
        input.problem = file + " is a directory; give the file that holds " + std::string(holds);
        return input;
    }
    // errno is cleared so that a stale value is not reported if fopen fails without setting it.
    errno = 0;
    // FileCloser closes the file on every return path.
    const std::unique_ptr<std::FILE, FileCloser> opened(std::fopen(file.c_str(), "rb"));
    if (!opened) {
        input.problem = "cannot read " + file + ": " +
            (errno != 0 ? std::strerror(errno) : "it cannot be opened");
        return input;
    }
    ReadAll(opened.get(), most, input);
    return input;
}

}  // namespace racelab
