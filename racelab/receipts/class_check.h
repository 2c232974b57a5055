#pragma once

// Checking a class's receipts: every receipt in a text (one per line, or a
// column of a table that a course system exported, or a paste of anything
// that holds them) read and its schedule replayed, so that racelab sees each
// win for itself; which receipts carry the same schedule under different
// names; and the table as CSV. Decided here once, for `racelab check` and
// the page's class view alike.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lessons/lesson.h"
#include "receipts/receipt.h"
#include "search/fewest.h"

namespace racelab {

// The fewest preemptions with which the variant's schedules show each kind
// of damage: searched at a terminal, taken from the table of variants made
// at build time on the page.
using FewestSource = std::function<FewestPreemptions(const Lesson&, const Variant&)>;

// Searches them (search/fewest.h).
FewestPreemptions SearchedFewest(const Lesson& lesson, const Variant& variant);

struct CheckedReceipt {
    enum class Result { Won, NotWon, Rejected };

    std::size_t line = 0;  // where the text holds it, from 1
    std::string text;      // as the text holds it, at most kShownReceipt characters
    ReceiptRead read;
    Result result = Result::Rejected;
    // Why it is not won or rejected, in a clause.
    std::string why;
    // The preemptions of the run that the schedule makes, where it was
    // replayed; the fewest with which a schedule of the variant wins the
    // challenge, -1 where none was found with at most `searched`.
    int preemptions = -1;
    int fewest = -1;
    int searched = 0;
    // How many other receipts carry the same schedule of the same threads
    // under another name, and the first kMostSameNamed of them, as indices
    // into ClassCheck::receipts.
    std::size_t sameCount = 0;
    std::vector<std::size_t> sameAs;
};

// A whole class may hand in one run: each row names this many of the
// others, so that a check stays linear in the receipts.
inline constexpr std::size_t kMostSameNamed = 50;

// A receipt longer than this is shown cut.
inline constexpr std::size_t kShownReceipt = 100;
// The most receipts that one check replays; a paste with more is checked
// as far as that.
inline constexpr std::size_t kMostReceipts = 10000;

struct ClassCheck {
    std::vector<CheckedReceipt> receipts;
    std::size_t won = 0;
    std::size_t notWon = 0;
    std::size_t rejected = 0;
    // Receipts past kMostReceipts, not checked.
    std::size_t unchecked = 0;
    // The bytes are no text, and were not searched.
    bool binary = false;
    // "12 receipts: 10 won, 1 not won, 1 rejected."; and where there are
    // none, why: "It holds no receipt: a receipt begins racelab1."
    std::string Summary() const;
};

// Checks every receipt in the bytes, in any encoding that racelab reads.
ClassCheck CheckReceipts(std::string_view bytes, const FewestSource& fewestOf);

// The check as a table in CSV, a row for each receipt under a header row.
std::string ClassCsv(const ClassCheck& check);

// What a row shows of a receipt, as text: "won", "not won" or "rejected";
// the fewest preemptions ("3", or "more than 4" where none was found);
// and the receipts that carry the same schedule ("line 4 (Ben)"), the
// first `most` of those named and how many more.
std::string ResultName(CheckedReceipt::Result result);
std::string FewestText(const CheckedReceipt& checked);
std::string SameAsText(const ClassCheck& check, const CheckedReceipt& checked,
                       std::size_t most = SIZE_MAX);

}  // namespace racelab
