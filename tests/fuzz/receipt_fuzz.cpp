// Feeds any bytes to racelab check's reading of a class's receipts: finding
// them in the text, reading each, replaying its schedule. Nothing may crash
// or hang; a receipt read without a problem is written back as it was read
// (in lower case), and one that is not won or is rejected says why.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "receipts/class_check.h"
#include "receipts/receipt.h"

namespace {

std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// The fewest preemptions are the search's to find, and its cost is not the
// reader's: a fixed answer keeps each input quick.
racelab::FewestPreemptions Unsearched(const racelab::Lesson&, const racelab::Variant&)
{
    return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using racelab::CheckedReceipt;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const racelab::ClassCheck check = racelab::CheckReceipts(bytes, Unsearched);
    for (const CheckedReceipt& checked : check.receipts) {
        if (checked.result != CheckedReceipt::Result::Won && checked.why.empty())
            std::abort();
        if (checked.read.problem == racelab::ReceiptRead::Problem::None &&
            checked.text.size() < racelab::kShownReceipt &&
            racelab::FormatReceipt(checked.read.receipt) != Lower(checked.text))
            std::abort();
    }
    (void)racelab::ClassCsv(check);
    (void)check.Summary();
    return 0;
}
