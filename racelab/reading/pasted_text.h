#pragma once

// A learner's text that holds more than one output as the program printed
// it: the words of a message around it, a markup's code fence, the
// indentation that a forum gives a code block, a mail reply's quote
// markers, a terminal logger's header and footer with the terminal's
// escape sequences (colours, window titles, bracketed-paste marks), a shell
// transcript's prompts and commands; a learner's words on an output's line
// before it or after it; a viewer's no-break spaces and tabs for
// blanks; and perhaps several runs, one after another. What a copy adds is
// taken away and the runs are told apart; which lines are the programs' own
// is all that a lesson says (OwnLines).

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace racelab {

// What a lesson says of its programs' lines, for finding them in a text.
class OwnLines {
public:
    virtual ~OwnLines() = default;
    // Whether the line is one that the programs print, or a piece of one
    // that a console broke at its width; its blanks may be lost or more.
    virtual bool IsOwnLine(std::string_view line) const = 0;
    // Whether the line is exactly one that the programs print, not a piece
    // of one that a console broke; its blanks may be lost or more.
    virtual bool IsWholeLine(std::string_view line) const = 0;
    // Whether the line begins with a text that begins the programs' lines
    // ("Unsortiertes Array: "), so that a learner's words may stand before
    // it; its blanks may be lost or more. Cheap: it is asked at each word
    // of a line.
    virtual bool OpensLine(std::string_view line) const = 0;
    // Whether the whole text may hold any of the programs' lines: a cheap
    // look, so that a lesson whose lines are dear to know is asked nothing
    // of a text of other lessons' runs.
    virtual bool MayHoldRuns(std::string_view text) const = 0;
    // Whether the line cannot go on the run whose own lines so far are
    // `run`, but begins another run.
    virtual bool BeginsAnotherRun(const std::vector<std::string>& run,
                                  std::string_view line) const = 0;
};

// One run found in the text.
struct PastedRun {
    // Its lines as the program's output would read, each ending in "\n",
    // from its first own line to its last.
    std::string text;
    // Its first and last line in the learner's text, from 0.
    std::size_t firstLine = 0;
    std::size_t lastLine = 0;
    // Lines between its own ones that were taken for other text: where a
    // lesson did not know one of them for its own, the run lacks it.
    std::size_t dropped = 0;
    // Whose lines it holds: its reader's place among FindRuns' readers.
    std::size_t reader = 0;
};

struct PastedText {
    std::vector<PastedRun> runs;
    // What was taken away from the text, one phrase each ("took away the
    // quote markers of a mail reply"); empty when nothing was.
    std::vector<std::string> changes;
    // Whether more was taken away than whole lines of prompts, blanks and
    // words around the output: what a copy of a console never holds.
    bool beyondConsoleCopy = false;
    // Where no line is the programs' own: what the text holds instead, in
    // a few words ("3 lines: a shell's prompts and ...").
    std::string foundInstead;
};

// Finds the runs in a decoded text (text_encoding.h), in their order, of
// any of the readers, at least one (the lessons, the one a learner named
// first): a line is the first reader's that knows it. Another reader's
// line ends an open run where it begins one of that reader's lines, and is
// other text in it otherwise.
PastedText FindRuns(std::string_view decoded, std::span<const OwnLines* const> readers);

// Whether the line begins with `blankless`, a text without blanks, where
// the blanks and tabs in the line are not looked at.
bool BeginsWithoutBlanks(std::string_view line, std::string_view blankless);

// Whether the line is a shell's prompt, with or without a command after
// it: POSIX shells', PowerShell's and cmd's.
bool IsPromptLine(std::string_view line);

}  // namespace racelab
