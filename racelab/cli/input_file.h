#pragma once

// What a command reads from the file that a learner or a teacher names, or
// from standard input: the bytes, up to a bound, or one sentence that says
// why they cannot be read (a file that does not exist, a directory, ...).

#include <cstddef>
#include <string>
#include <string_view>

namespace racelab {

struct Input {
    std::string bytes;
    std::string name;     // as named, or "standard input"
    std::string problem;  // why it cannot be read, if it cannot
};

// What to read and how much: at most `most` bytes, and one more so that a
// larger input shows. `holds` says what the file holds, for the refusal of
// a directory ("the output"); `asked`, what to paste, for the line that
// asks for it when standard input is a terminal.
struct InputFile {
    std::string file;  // empty or "-": standard input
    std::size_t most = 0;
    std::string_view holds;
    std::string asked;

    Input Run() const;
};

}  // namespace racelab
