#pragma once

// The encodings in which a learner's saved output reaches racelab: a file
// written by the program or by a shell's redirection, or saved by an
// editor, each read as UTF-8.

#include <string>
#include <string_view>
#include <vector>

#include "reading/reading.h"

namespace racelab {

struct DecodedText {
    // The text as UTF-8, without its byte-order mark.
    std::string text;
    // What the reading changed, for the learner: "decoded it from
    // UTF-16LE"; empty when the bytes were taken as they are.
    std::string change;
    // Binary data: a NUL, or bytes that a UTF-16 byte-order mark announces
    // but that are no UTF-16 text.
    bool binary = false;
};

// UTF-16LE or UTF-16BE after their byte-order mark, or without one where
// the zero bytes of its Latin characters show it; UTF-8 with or without a
// mark; any other text in the Windows code page 1252. Bytes with a NUL that
// are none of these are binary.
DecodedText DecodeText(std::string_view bytes);

// A decoded text's lines as a program reads it in text mode (every CR
// dropped, byte 26 ends it), each without its line end.
struct TextLines {
    std::vector<std::string> lines;
    bool lastEnded = true;  // the last line has its line end, or there is none
};
TextLines ReadInTextMode(std::string_view text);

// What every reading of a learner's copy begins with: the bytes decoded,
// their lines in text mode, and Reading::asRead; the reading's kind Binary
// or Empty where the copy holds nothing to read, else Text, for the lesson
// to read on.
struct CopyRead {
    DecodedText decoded;
    TextLines read;
    Reading reading;
};
CopyRead ReadCopy(std::string_view bytes);

}  // namespace racelab
