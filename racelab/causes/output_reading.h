#pragma once

// How a learner's copy of an output of mutu or galmee is read as the text
// the program printed. A copy may come saved by a shell or an editor (UTF-8
// with or without a byte-order mark, UTF-16 with one), with LF or CR LF
// line ends, or from a console: with the prompt and the command above the
// output and the next prompts and blank lines after it, its long lines
// broken at the console's width, and the blanks at the end of each line
// (and at each break) dropped.

#include <string>
#include <string_view>
#include <vector>

namespace racelab {

// One way the learner's text may have been printed.
struct ReadText {
    std::string text;  // in CR LF, of the workers' form (FindFormFault)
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
    // Every way that a copy allows was tried; when false, the bound on
    // them was reached, and a text not among the candidates may be.
    bool complete = true;
    // When no way of reading gives the workers' form: why its most direct
    // reading has none, with the line of the learner's text where it shows
    // ("in line 5, 346 is neither ..."); the changes that reading made.
    std::string reason;
    std::vector<std::string> reasonChanges;
    // The text as it was read, decoded, line ends made CR LF.
    std::string asRead;
};

// Reads the bytes in every way listed above that yields the workers' form,
// up to a bound of a few hundred ways.
Reading ReadOutput(std::string_view bytes);

}  // namespace racelab
