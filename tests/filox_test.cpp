// Runs the built filox on files and command lines and checks all it does.

#include <gtest/gtest.h>
#include <random>
#include <string>

#include "reference_count.h"
#include "run_program.h"
#include "temp_dir.h"

namespace {

using namespace std::string_literals;
using testing_support::ProgramResult;
using testing_support::RunProgram;
using testing_support::StandardOutput;
using testing_support::TempDir;

// Builds the exact line filox prints, CR LF ending included. For example, ResultLine(2, 1,
// "FILOX") gives "2\tWorte und 1 Saetze in FILOX\r\n", so every comparison is byte for byte.
std::string ResultLine(std::uint64_t words, std::uint64_t lines, const std::string& name)
{
    return std::to_string(words) + "\tWorte und " + std::to_string(lines) + " Saetze in " + name +
        "\r\n";
}

// Relative names such as "input.txt" only find the files written into dir because dir's path is
// handed to RunProgram. output chooses whether the program's standard output is a file or a pipe.
ProgramResult RunFilox(const TempDir& dir, std::vector<std::string> arguments,
                       StandardOutput output = StandardOutput::File)
{
    return RunProgram({FILOX_PROGRAM, std::move(arguments), dir.Path(), {}, output});
}

// A counted run must print exactly that one line, write nothing to standard error and exit with 0.
void ExpectCounted(const ProgramResult& result, std::uint64_t words, std::uint64_t lines,
                   const std::string& name)
{
    EXPECT_EQ(result.standardOutput, ResultLine(words, lines, name));
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(result.exitStatus, 0);
}

TEST(FiloxProgramTest, CountsFilesByteForByte)
{
    // A line without a final line feed still counts, for example "one two" gives 2 words and 1
    // line. A lone CR neither splits words nor ends a line, so "alpha\rbeta\n" is 1 word and
    // "\r\r\r\r" no line at all. Byte 26 stops the count before "two three".
    const struct {
        const char* name;
        std::string bytes;
        std::uint64_t words, lines;
    } cases[] = {
        {"empty", ""s, 0, 0},
        {"three line feeds", "\n\n\n"s, 0, 3},
        {"spaces only", "   "s, 0, 1},
        {"final line feed", "one two\n"s, 2, 1},
        {"no final line feed", "one two"s, 2, 1},
        {"last line without line feed", "alpha\nbeta"s, 2, 2},
        {"empty line counts", "alpha\n\nbeta\n"s, 2, 3},
        {"runs of whitespace", "  alpha\t\tbeta   gamma  \n"s, 3, 1},
        {"vertical tab and form feed", "a\vb\fc\n"s, 3, 1},
        {"CR LF line ends", "alpha beta\r\ngamma\r\n"s, 3, 2},
        {"a lone CR joins two parts", "alpha\rbeta\n"s, 1, 1},
        {"CRs only", "\r\r\r\r"s, 0, 0},
        {"byte 26 ends the input", "one\x1atwo three\n"s, 1, 1},
        {"byte 160 is no whitespace",
         "a\xa0"
         "b"s,
         1, 1},
        {"one word of many thousand bytes", std::string(300000, 'w'), 1, 1},
    };
    const TempDir dir;
    // Each case rewrites the same file, so each run sees only that case's bytes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir.Write("input.txt", c.bytes);
        ExpectCounted(RunFilox(dir, {"input.txt"}), c.words, c.lines, "input.txt");
    }
}

TEST(FiloxProgramTest, TakesTheNameFromTheFirstArgumentOnly)
{
    const TempDir dir;
    dir.Write("FILOX", "default file\n");
    dir.Write("a.txt", "one two three\n");
    dir.Write("b.txt", "four\n");
    std::filesystem::create_directory(dir.Path() / "folder");
    // Longer than any fixed name buffer, and printed whole.
    std::string longName;
    // Twelve segments of 30 'd' and a slash make 372 characters; the 20-character file name
    // appended below brings the name to 392.
    for (int i = 0; i < 12; ++i)
        longName += std::string(30, 'd') + "/";
    // Makes all twelve nested directories at once, so the file can be written at the end of the
    // path.
    std::filesystem::create_directories(dir.Path() / longName);
    longName += "file with spaces.txt";
    dir.Write(longName, "deep\n");

    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::string expected;
    } cases[] = {
        {"no argument counts FILOX", {}, ResultLine(2, 1, "FILOX")},
        {"further arguments are ignored", {"a.txt", "b.txt", "-x"}, ResultLine(3, 1, "a.txt")},
        {"a missing file counts nothing", {"missing.txt"}, ResultLine(0, 0, "missing.txt")},
        {"a directory counts nothing", {"folder"}, ResultLine(0, 0, "folder")},
        {"a relative path", {"./a.txt"}, ResultLine(3, 1, "./a.txt")},
        {"a name of 392 characters", {longName}, ResultLine(1, 1, longName)},
        {"a wildcard is a name like any other", {"*.txt"}, ResultLine(0, 0, "*.txt")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case must print the same line whether standard output is a file or a pipe.
        for (const auto output : {StandardOutput::File, StandardOutput::Pipe}) {
            const ProgramResult result = RunFilox(dir, c.arguments, output);
            EXPECT_EQ(result.standardOutput, c.expected);
            EXPECT_EQ(result.standardError, "");
            EXPECT_EQ(result.exitStatus, 0);
        }
    }
}

// Files of random bytes, weighted towards the bytes with a meaning of their
// own, against a plain count of the same bytes.
TEST(FiloxProgramTest, AgreesWithAPlainCountOnRandomFiles)
{
    // The "s literal keeps the embedded \0 in the string. Space appears twice, so it is drawn
    // twice as often as the other special bytes.
    const std::string special = "\r\n\x1a\t\v\f  \0\x80\xa0\xff"s;
    // The fixed seed gives the same 40 files on every run of the test.
    std::mt19937 random(1211);
    const TempDir dir;
    for (int round = 0; round < 40; ++round) {
        // Only rounds 0, 4, ..., 36 keep byte 26, so most files are counted to their end rather
        // than cut at the first end mark.
        const bool withEndMark = round % 4 == 0;
        std::string bytes(std::uniform_int_distribution<std::size_t>(0, 400000)(random), 'x');
        for (char& byte : bytes) {
            // About 35 of every 100 bytes come from special, 5 are any byte value and 60 are
            // lowercase letters.
            const unsigned pick = random() % 100;
            if (pick < 35)
                byte = special[random() % special.size()];
            else if (pick < 40)
                byte = static_cast<char>(random());
            else
                byte = static_cast<char>('a' + random() % 26);
            // Also catches a byte 26 drawn from the any-byte branch, not only from special.
            if (byte == '\x1a' && !withEndMark)
                byte = 'z';
        }
        const auto expected = testing_support::ReferenceCount(bytes);
        dir.Write("random.bin", bytes);
        SCOPED_TRACE("round " + std::to_string(round));
        ExpectCounted(RunFilox(dir, {"random.bin"}), expected.words, expected.lines, "random.bin");
    }
}

}  // namespace
