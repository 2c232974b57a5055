/*
 * Finds every receipt in a pasted or exported text, reads each one, and replays each well-read
 * receipt to see whether it really won its challenge. CheckReceipts decodes the bytes and scans
 * them with FindReceipts. It hands each receipt that reads without a problem to a Replays object,
 * which builds one Execution and asks the FewestSource once for each variant named. Each replay
 * gives a key for the run that was made, and a second pass over those keys finds the same run
 * handed in under other names.
 */
#include "receipts/class_check.h"

#include <algorithm>
#include <map>
#include <memory>

#include "lessons/catalogue.h"
#include "reading/text_encoding.h"
#include "tell/figures.h"

namespace racelab {

namespace {

bool IsAsciiLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsReceiptCharacter(char c)
{
    return IsAsciiLetterOrDigit(c) || c == '.' || c == '-' || c == '+';
}

// Whether a receipt's mark begins at `at`: "racelab", in any case, not
// inside a word, with a digit after it.
bool MarkAt(std::string_view text, std::size_t at)
{
    // The version digit is tested first. Since it lies just past the mark, passing this test also
    // proves that every character of the mark lies inside the text.
    const std::size_t digit = at + kReceiptMark.size();
    if (digit >= text.size() || text[digit] < '0' || text[digit] > '9')
        return false;
    // A letter or digit just before the mark means it sits inside a word, as in xracelab1, which
    // is not taken as a receipt.
    if (at > 0 && IsAsciiLetterOrDigit(text[at - 1]))
        return false;
    for (std::size_t i = 0; i < kReceiptMark.size(); ++i) {
        char c = text[at + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != kReceiptMark[i])
            return false;
    }
    return true;
}

// The receipts in the text, each with its line; a full stop or dash after
// one ends a sentence, not the receipt.
struct Found {
    std::size_t line = 0;
    std::string_view text;
};

// Receipts past kMostReceipts are not kept, only counted into beyond, which the caller passes as
// ClassCheck::unchecked.
std::vector<Found> FindReceipts(std::string_view text, std::size_t& beyond)
{
    std::vector<Found> found;
    std::size_t line = 1;
    std::size_t counted = 0;  // the lines are counted up to here
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != 'r' && text[at] != 'R')
            continue;
        if (!MarkAt(text, at))
            continue;
        std::size_t end = at;
        while (end < text.size() && IsReceiptCharacter(text[end]))
            ++end;
        std::string_view receipt = text.substr(at, end - at);
        // Trailing dots, dashes and plus signs are trimmed, so a receipt that ends a sentence
        // loses its full stop. The trim stops at the version digit at the latest, so back() always
        // has a character.
        while (receipt.back() == '.' || receipt.back() == '-' || receipt.back() == '+')
            receipt.remove_suffix(1);
        for (; counted < at; ++counted)
            line += text[counted] == '\n' ? 1 : 0;
        if (found.size() == kMostReceipts)
            ++beyond;
        else
            found.push_back({line, receipt});
        // The scan resumes after the receipt's last character, trimmed ones included, so the
        // inside of a receipt is never searched for another mark.
        at = end - 1;
    }
    return found;
}

// A key that two receipts share when their schedules make the same run of
// the same threads.
std::string RunKey(const Receipt& receipt, const Schedule& made)
{
    // Program, challenge and name are left out of the key, so receipts that differ only in these
    // share one. Each switch is spaced and joined with '>' so that different schedules give
    // different keys.
    std::string key = receipt.lesson + ' ' + receipt.variant + ' ' + std::to_string(made.first);
    for (const Switch& at : made.switches)
        key += ' ' + std::to_string(at.step) + '>' + std::to_string(at.to);
    return key;
}

// Replays receipts, an execution and the fewest preemptions kept for each
// variant that they name.
class Replays {
public:
    explicit Replays(const FewestSource& fewestOf) : fewestOf_(fewestOf) {}

    // Judges a receipt that was read without a problem; gives the key of
    // its run.
    std::string Judge(CheckedReceipt& checked)
    {
        // These lookups are dereferenced without checks. Judge requires a read with Problem::None,
        // and for such a read ReadReceipt has already found the program, variant and challenge in
        // the lesson.
        const Receipt& receipt = checked.read.receipt;
        const Lesson& lesson = *FindProgram(receipt.program).lesson;
        const Variant& variant = *lesson.FindVariant(receipt.variant);
        Kept& kept = Of(lesson, variant);
        Outcome outcome;
        // outcome.schedule is the run that the written schedule actually made. It gives both the
        // preemptions counted and the key returned.
        kept.execution->Run(receipt.schedule, RunOptions{}, outcome);
        const int kind = *lesson.KindNamed(receipt.challenge);
        checked.preemptions = static_cast<int>(outcome.schedule.Preemptions());
        checked.fewest = kept.fewest.Of(kind);
        checked.searched = kept.fewest.searched;
        if (outcome.damage.Has(kind)) {
            checked.result = CheckedReceipt::Result::Won;
        } else {
            checked.result = CheckedReceipt::Result::NotWon;
            checked.why = "the run of its schedule does not show " + lesson.Kind(kind).name;
        }
        return RunKey(receipt, outcome.schedule);
    }

private:
    struct Kept {
        std::unique_ptr<Execution> execution;
        FewestPreemptions fewest;
    };

    // The first receipt of a variant builds its Execution and calls the source; later receipts
    // reuse both. So a class that hands in one variant searches only once.
    Kept& Of(const Lesson& lesson, const Variant& variant)
    {
        Kept& kept = variants_[&variant];
        if (!kept.execution) {
            kept.execution = std::make_unique<Execution>(lesson.SetupOf(variant));
            kept.fewest = fewestOf_(lesson, variant);
        }
        return kept;
    }

    const FewestSource& fewestOf_;
    std::map<const Variant*, Kept> variants_;
};

// Puts an apostrophe before a leading formula character, then quotes any field that holds a comma,
// quote or line end, doubling each inner quote. For example, =1+1 becomes '=1+1, and a"b,c becomes
// "a""b,c".
std::string CsvField(std::string field)
{
    // A spreadsheet takes a cell that begins so for a formula.
    if (!field.empty() && std::string_view("=+-@\t\r").find(field[0]) != std::string_view::npos)
        field.insert(0, 1, '\'');
    if (field.find_first_of(",\"\r\n") == std::string::npos)
        return field;
    std::string quoted = "\"";
    for (const char c : field) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + '"';
}

}  // namespace

FewestPreemptions SearchedFewest(const Lesson& lesson, const Variant& variant)
{
    return SearchFewest(lesson.SetupOf(variant), lesson.Kinds().size());
}

ClassCheck CheckReceipts(std::string_view bytes, const FewestSource& fewestOf)
{
    ClassCheck check;
    // Decoding first lets a UTF-16 export be searched as UTF-8. Binary bytes end the check with
    // nothing found.
    const DecodedText decoded = DecodeText(bytes);
    check.binary = decoded.binary;
    if (check.binary)
        return check;
    Replays replays(fewestOf);
    std::map<std::string, std::vector<std::size_t>> byRun;
    for (const Found& found : FindReceipts(decoded.text, check.unchecked)) {
        CheckedReceipt checked;
        checked.line = found.line;
        checked.text = found.text.substr(0, kShownReceipt);
        checked.read = ReadReceipt(found.text);
        // Only a well-read receipt is replayed. Its index is check.receipts.size() because it is
        // pushed just below. A refused receipt keeps Result::Rejected and the reader's why.
        if (checked.read.problem == ReceiptRead::Problem::None)
            byRun[replays.Judge(checked)].push_back(check.receipts.size());
        else
            checked.why = checked.read.why;
        (checked.result == CheckedReceipt::Result::Won          ? check.won
             : checked.result == CheckedReceipt::Result::NotWon ? check.notWon
                                                                : check.rejected)++;
        check.receipts.push_back(std::move(checked));
    }
    for (const auto& [run, receipts] : byRun) {
        std::map<std::string_view, std::size_t> byName;
        for (const std::size_t one : receipts)
            ++byName[check.receipts[one].read.receipt.name];
        for (const std::size_t one : receipts) {
            CheckedReceipt& checked = check.receipts[one];
            // sameCount is the size of the run less the receipts that bear this name, itself
            // included. In a run of 5 where 2 are named Ben, each Ben gets 3.
            checked.sameCount = receipts.size() - byName[checked.read.receipt.name];
            // At most kMostSameNamed indices are kept, in the order the receipts were found, so
            // each row stays bounded when a whole class hands in one run.
            for (std::size_t i = 0; i < receipts.size() && checked.sameAs.size() < kMostSameNamed;
                 ++i)
                if (check.receipts[receipts[i]].read.receipt.name != checked.read.receipt.name)
                    checked.sameAs.push_back(receipts[i]);
        }
    }
    return check;
}

std::string ClassCheck::Summary() const
{
    if (binary)
        return "It is binary data, not text, and holds no receipt.";
    if (receipts.empty())
        return "It holds no receipt: a receipt is one word that begins racelab" +
            std::to_string(kReceiptVersion) + ".";
    std::string summary = Counted(receipts.size(), "receipt", "receipts") + ": " +
        std::to_string(won) + " won, " + std::to_string(notWon) + " not won, " +
        std::to_string(rejected) + " rejected.";
    if (unchecked > 0) {
        summary += ' ';
        summary += Counted(unchecked, "more was", "more were");
        summary += " not checked: a check takes at most " + std::to_string(kMostReceipts) + ".";
    }
    return summary;
}

std::string ResultName(CheckedReceipt::Result result)
{
    switch (result) {
    case CheckedReceipt::Result::Won:
        return "won";
    case CheckedReceipt::Result::NotWon:
        return "not won";
    case CheckedReceipt::Result::Rejected:
        break;
    }
    return "rejected";
}

std::string FewestText(const CheckedReceipt& checked)
{
    if (checked.preemptions < 0)
        return "";
    // A fewest of -1 means the search found no win within searched preemptions, so a searched of 4
    // reads "more than 4".
    if (checked.fewest < 0)
        return "more than " + std::to_string(checked.searched);
    return std::to_string(checked.fewest);
}

std::string SameAsText(const ClassCheck& check, const CheckedReceipt& checked, std::size_t most)
{
    std::string text;
    for (std::size_t i = 0; i < checked.sameAs.size() && i < most; ++i) {
        const CheckedReceipt& same = check.receipts[checked.sameAs[i]];
        if (!text.empty())
            text += ", ";
        text += "line " + std::to_string(same.line) + " (" + same.read.receipt.name + ")";
    }
    const std::size_t named = std::min(most, checked.sameAs.size());
    // sameCount can exceed the capped sameAs. With sameCount 60 and most 3, three receipts are
    // named and the text ends "and 57 more".
    if (checked.sameCount > named)
        text += " and " + std::to_string(checked.sameCount - named) + " more";
    return text;
}

std::string ClassCsv(const ClassCheck& check)
{
    std::string csv = "line,name,lesson,program,variant,challenge,result,why,preemptions,fewest,"
                      "same schedule as,receipt\r\n";
    for (const CheckedReceipt& checked : check.receipts) {
        const Receipt& receipt = checked.read.receipt;
        // Every field goes through CsvField, including the name and the receipt text, since both
        // come from the pasted input.
        const std::vector<std::string> fields = {
            std::to_string(checked.line),
            receipt.name,
            receipt.lesson,
            receipt.program,
            receipt.variant,
            receipt.challenge,
            ResultName(checked.result),
            checked.why,
            checked.preemptions < 0 ? "" : std::to_string(checked.preemptions),
            FewestText(checked),
            SameAsText(check, checked),
            checked.text};
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0)
                csv += ',';
            csv += CsvField(fields[i]);
        }
        csv += "\r\n";
    }
    return csv;
}

}  // namespace racelab
