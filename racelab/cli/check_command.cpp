// racelab check: a teacher's check of the receipts that a class handed in,
// replayed one by one (receipts/class_check.h), as a table and, with --csv,
// as a file for a spreadsheet.

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/input_file.h"
#include "cli/picture_files.h"
#include "cli/report.h"
#include "console.h"
#include "receipts/class_check.h"

namespace racelab {

namespace {

// The largest file of receipts read: far more than any class hands in, and
// a bound on what a paste of anything costs.
constexpr std::size_t kMostReceiptBytes = std::size_t{64} << 20;
// Where a whole class found the same run, a row names the first few.
constexpr std::size_t kSameShown = 2;

// The table's rows, each a cell for each column, the header first.
std::vector<std::vector<std::string>> Rows(const ClassCheck& check)
{
    // Ten columns; each row below the header fills them in the same order, and a negative
    // preemption count leaves its cell empty.
    std::vector<std::vector<std::string>> rows = {{"line", "name", "lesson", "program", "variant",
                                                   "challenge", "result", "preemptions", "fewest",
                                                   "same schedule as"}};
    for (const CheckedReceipt& checked : check.receipts) {
        const Receipt& receipt = checked.read.receipt;
        rows.push_back({std::to_string(checked.line), receipt.name, receipt.lesson, receipt.program,
                        receipt.variant, receipt.challenge, ResultName(checked.result),
                        checked.preemptions < 0 ? "" : std::to_string(checked.preemptions),
                        FewestText(checked), SameAsText(check, checked, kSameShown)});
    }
    return rows;
}

void SayTable(const std::vector<std::vector<std::string>>& rows)
{
    // Widths are taken over every row, the header included, in display columns (Columns), not
    // bytes; Rows always puts the header first, so front() exists.
    std::vector<std::size_t> widths(rows.front().size(), 0);
    for (const auto& row : rows)
        for (std::size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], Columns(row[i]));
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            // The line and the figures right-aligned, words left-aligned.
            const bool figure = i == 0 || i == 7 || i == 8;
            // Two blanks between columns, none before the first.
            line += (i == 0 ? "" : "  ") +
                (figure ? RightAligned(row[i], widths[i]) : LeftAligned(row[i], widths[i]));
        }
        // Trailing blanks from left-aligned last cells are trimmed; a line of only blanks becomes
        // empty, since npos + 1 is 0.
        line.erase(line.find_last_not_of(' ') + 1);
        SayLine(line);
    }
}

}  // namespace

// The CSV path is checked before the receipts are read, so a bad path is refused before anything
// is pasted.
int Execute(const CheckCommand& command)
{
    if (!command.csv.empty())
        if (const auto unwritable = CannotWrite(command.csv))
            return Refuse(*unwritable);
    const Input input =
        InputFile{command.file, kMostReceiptBytes, "the receipts", "Paste the receipts"}.Run();
    if (!input.problem.empty())
        return Refuse(input.problem);
    // Refuses any input that is larger than kMostReceiptBytes.
    if (input.bytes.size() > kMostReceiptBytes)
        return Refuse(input.name + " is larger than " + Mebibytes(kMostReceiptBytes) +
                      ", more than any class's receipts");
    const ClassCheck check = CheckReceipts(input.bytes, SearchedFewest);
    // With no receipt found at all, the summary is the only thing said, as a refusal.
    if (check.receipts.empty())
        return Refuse(input.name + ": " + check.Summary());

    SayLine("Receipts in " + input.name + ": " + check.Summary());
    SayLine();
    SayTable(Rows(check));
    bool heading = false;
    // The "Why not" heading is printed once, before the first receipt that carries a reason.
    for (const CheckedReceipt& checked : check.receipts) {
        if (checked.why.empty())
            continue;
        if (!heading)
            SayLine(std::string("\nWhy not:"));
        heading = true;
        const std::string who =
            checked.read.receipt.name.empty() ? "" : " (" + checked.read.receipt.name + ")";
        SayLine("  line " + std::to_string(checked.line) + who + ", " + ResultName(checked.result) +
                ": " + checked.why + ".");
    }
    if (!command.csv.empty()) {
        if (const auto failed = WriteFile(command.csv, ClassCsv(check))) {
            // Flushed before Refuse so the table already printed comes out before the error.
            runtime::cout.Flush();
            return Refuse(*failed);
        }
        SayLine();
        SayLine("The table is in " + command.csv + ".");
    }
    runtime::cout.Flush();
    // Status 0 only when every receipt is won, 1 otherwise; refusals return whatever Refuse
    // returns.
    return check.won == check.receipts.size() ? 0 : 1;
}

CommandLine CheckCommandLine()
{
    // Shared by both lambdas: the first binds the parsed options into it, the second hands it to
    // Execute, so the values parsed reach the run.
    auto command = std::make_shared<CheckCommand>();
    static const char* const kUsage = "check [FILE] [--csv OUT.csv]";
    return {"check",
            kUsage,
            "",
            "",
            {},
            [command](CLI::App& app) {
                app.description(
                    "Checks the receipts of challenges won in play, as a class handed them in: "
                    "one per line, a column of a table that a course system exported, or any "
                    "text that holds them. Each receipt's schedule is replayed, and the table "
                    "says who won which challenge, with how many preemptions against the "
                    "fewest that can, which receipts carry the same schedule under different "
                    "names, and why a receipt is not won or is rejected (edited or cut, of "
                    "another version, of a lesson this racelab does not know). A receipt "
                    "proves that its schedule wins, not who found it. Exit status 0 when every "
                    "receipt is won; 1 when one is not.");
                app.add_option("FILE", command->file, "the receipts; standard input when not given")
                    ->type_name("");
                app.add_option("--csv", command->csv, "also writes the table into OUT.csv")
                    ->type_name("OUT.csv");
            },
            [command] { return Execute(*command); }};
}

}  // namespace racelab
