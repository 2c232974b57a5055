#pragma once

// What a learner hands in, read as the texts a program may have printed: a
// lesson reads a copy in every way that a copy allows (its encodings,
// prompts, broken lines and lost blanks), and says what it changed to read
// it so; a text with several runs is read run by run.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace racelab {

// One way the learner's text may have been printed.
struct ReadText {
    std::string text;  // in CR LF, as the program prints
    // What was changed to read it so, one phrase each ("dropped 1 line
    // above the output"); empty when it is the text as it stands.
    std::vector<std::string> changes;
};

struct Reading {
    enum class Kind {
        Text,      // text that holds some of the programs' lines
        Empty,     // nothing but blanks and line ends
        Binary,    // binary data, not text
        NoOutput,  // text that holds none of the programs' lines
    };
    Kind kind = Kind::Text;
    // The texts it may have been, fewest changes first; empty when none is.
    std::vector<ReadText> candidates;
    // Every way that a copy allows was tried; when false, a text not among
    // the candidates may be, for the reason said: the bound on them was
    // reached ("too many"), or the copy lost what would tell them apart.
    bool complete = true;
    std::string incomplete = "too many";
    // When no way of reading gives an output's form: why its most direct
    // reading has none ("346 is neither ..."), and the line of the
    // learner's text where it shows, from 0, where one does; the changes
    // that reading made.
    std::string reason;
    std::optional<std::size_t> reasonLine;
    std::vector<std::string> reasonChanges;
    // The text as it was read, decoded, line ends made CR LF.
    std::string asRead;

    // The reason with its line: "in line 5, 346 is neither ...".
    std::string Why() const
    {
        return reasonLine ? "in line " + std::to_string(*reasonLine + 1) + ", " + reason : reason;
    }
};

// A learner's text read as the runs of programs that it holds, in their
// order, each as Reading reads one output.
struct PastedReading {
    Reading::Kind kind = Reading::Kind::Text;
    std::vector<Reading> runs;
    // Each run's first and last line in the learner's text, from 0.
    std::vector<std::pair<std::size_t, std::size_t>> lines;
    // Whose each run is: its reader's place among those that read the text.
    std::vector<std::size_t> readers;
    // With several runs, what was changed in the whole text to read them,
    // one phrase each; with one, its readings say it all.
    std::vector<std::string> changes;
    // NoOutput: what the text holds instead, in a few words.
    std::string foundInstead;
};

}  // namespace racelab
