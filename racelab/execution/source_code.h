#pragma once

// A lesson's own source, embedded at build time, and the function around
// each place that a traced step records (code_place.h): what a learner
// reads where a thread's next step is marked. The source is the code that
// runs, so every place is found in it; a place in no embedded file shows
// no code.

#include <cstddef>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "code_place.h"

namespace racelab {

// One of a lesson's source files, by the name that a place's file ends
// with ("workers.h").
struct SourceFile {
    std::string_view name;
    std::string_view text;
};

// A function of the source: its name and its lines, from its "template"
// line, or its signature, to its closing brace in the first column.
struct Function {
    std::string name;
    std::vector<std::string> lines;
    std::uint32_t first = 0;  // the line number in its file of lines[0], from 1

    // The place's line among lines, or lines.size() when it is not in them.
    std::size_t LineOf(CodePlace place) const;
};

class SourceCode {
public:
    explicit SourceCode(std::span<const SourceFile> files);

    // The function that holds the place's line; nullptr when no embedded
    // file holds it, or it stands outside every function.
    const Function* At(CodePlace place) const;

private:
    std::map<std::string, std::vector<std::string>, std::less<>> files_;
    // Found once: by file and first line.
    mutable std::map<std::pair<std::string, std::uint32_t>, Function> functions_;
};

}  // namespace racelab
