#pragma once

// A receipt: what a learner hands in for a challenge won in play, as one
// line of plain text that survives a mail, a chat or a course system's text
// box. It carries the learner's name, the lesson, the program and variant,
// the challenge and the schedule that won it, so that racelab can replay the
// schedule and see the win for itself:
//
//   racelab1.array.galmee.none.lost-value.1-3t0.ahjq6wr.13k24q2
//
// Fields are separated by dots: the version ("racelab1"), the lesson, the
// program, the variant, the challenge (its kind's picture name), the
// schedule (who started, then each switch's step and the thread it went to:
// "1-40t2-212t0"), the name (its UTF-8 in base 32) and a check over all
// before it. Only lower-case letters, digits and ".-+"
// appear, never two dashes in a row, and it is read whatever the case of its
// letters, so that no system's autocorrection or markup changes it. The
// check finds any byte edited and almost any cut; it proves nothing about
// who made the receipt, only that the text is the one racelab wrote.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "execution/execution.h"

namespace racelab {

class Game;

// The version that this racelab writes and reads.
inline constexpr int kReceiptVersion = 1;
// What every receipt begins with, before its version's number.
inline constexpr std::string_view kReceiptMark = "racelab";
// The longest name that a receipt carries, in bytes of UTF-8.
inline constexpr std::size_t kLongestName = 60;

struct Receipt {
    std::string name;
    std::string lesson;
    std::string program;
    std::string variant;
    std::string challenge;
    Schedule schedule;
};

std::string FormatReceipt(const Receipt& receipt);

// The name that a learner typed, as a receipt carries it: blanks at either
// end taken away, control characters and bytes that are no UTF-8 dropped,
// and cut to kLongestName bytes at a character's end; empty when nothing
// is left.
std::string ReceiptName(std::string_view typed);

// The receipt of the challenge that the game's run has won, in the
// learner's name (ReceiptName); none when the run has won nothing or the
// name is empty.
std::optional<Receipt> ReceiptOfWin(const Game& game, std::string_view name);

// What reading a receipt's text found.
struct ReceiptRead {
    enum class Problem {
        None,
        Damaged,       // edited or cut: its check does not hold, or a field is not one
        OtherVersion,  // a version that this racelab does not read
        Unknown,       // a lesson, program, variant or challenge that it does not know
    };
    Receipt receipt;  // as far as it could be read
    Problem problem = Problem::None;
    // Why it cannot be used, in a clause: "its check does not match: it was
    // edited or cut".
    std::string why;
};

// Reads one receipt, a text without blanks that begins with the mark.
// Every field is checked against what this racelab knows, but the schedule
// is not replayed (class_check.h does that).
ReceiptRead ReadReceipt(std::string_view text);

}  // namespace racelab
