// Receipts of won challenges: each one made from a run that the game judged
// won is read back and its schedule replayed to the same win; no edited
// byte makes a receipt prove what it did not; and a class's receipts are
// found in whatever text holds them, each judged and duplicates named.

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/game.h"
#include "lessons/catalogue.h"
#include "receipts/class_check.h"
#include "receipts/receipt.h"

namespace {

using racelab::CheckedReceipt;
using racelab::ClassCheck;
using racelab::Game;
using racelab::Receipt;
using racelab::ReceiptRead;
using Result = racelab::CheckedReceipt::Result;

// A game of the program played with the keys.
struct Played {
    explicit Played(const std::string& program, const std::string& keys)
        : found(racelab::FindProgram(program)),
          game(*found.lesson, program, *found.variant, "unused.txt")
    {
        for (const char key : keys)
            game.Press(key);
    }
    racelab::ProgramOf found;
    Game game;
};

ClassCheck Check(const std::string& text)
{
    return racelab::CheckReceipts(text, racelab::SearchedFewest);
}

std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string ReceiptOf(const std::string& program, const std::string& keys, const std::string& name)
{
    const Played played(program, keys);
    const auto receipt = racelab::ReceiptOfWin(played.game, name);
    return receipt ? racelab::FormatReceipt(*receipt) : "";
}

// A challenge won in each lesson: the receipt carries it, and its replay
// wins it with the preemptions that the game counted and the fewest that
// the game knows.
TEST(ReceiptTest, EachLessonsWinReadsBackAndReplaysToTheSameWin)
{
    const struct {
        const char* program;
        const char* keys;
    } wins[] = {{"galmee", "mmm12"},
                {"kreuz", "f21"},
                {"spalt", "ffffff21"},
                {"falls", "13123121"},
                {"weck", "123123"}};
    for (const auto& win : wins) {
        SCOPED_TRACE(win.program);
        const Played played(win.program, win.keys);
        ASSERT_TRUE(played.game.Won());
        ASSERT_FALSE(racelab::ReceiptOfWin(played.game, " \t").has_value());
        const auto receipt = racelab::ReceiptOfWin(played.game, "Zoë O'Brien");
        ASSERT_TRUE(receipt.has_value());
        const std::string text = racelab::FormatReceipt(*receipt);
        EXPECT_EQ(text.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789.-+"),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.find("--"), std::string::npos) << text;

        const ReceiptRead read = racelab::ReadReceipt(text);
        ASSERT_EQ(read.problem, ReceiptRead::Problem::None) << read.why;
        EXPECT_EQ(read.receipt.name, "Zoë O'Brien");
        EXPECT_EQ(read.receipt.program, win.program);
        EXPECT_EQ(read.receipt.lesson, played.found.lesson->Name());
        EXPECT_EQ(read.receipt.challenge,
                  played.found.lesson->Kind(played.game.ChallengeKind()).picture);

        const ClassCheck check = Check(text);
        ASSERT_EQ(check.receipts.size(), 1U);
        const CheckedReceipt& checked = check.receipts[0];
        EXPECT_EQ(checked.result, Result::Won) << checked.why;
        EXPECT_EQ(checked.preemptions, static_cast<int>(played.game.Made().Preemptions()));
        const int fewest = racelab::SearchedFewest(*played.found.lesson, *played.found.variant)
                               .Of(played.game.ChallengeKind());
        EXPECT_EQ(checked.fewest, fewest);
        EXPECT_LE(checked.fewest, checked.preemptions);
    }
}

// Every byte of a receipt changed to every other printable character: the
// receipt is rejected with a reason, or it is the same receipt in other
// letter cases and still wins with its own preemptions.
TEST(ReceiptTest, EveryEditedByteIsRejectedOrStillProvesTheSameWin)
{
    const std::string original = ReceiptOf("galmee", "mmm12", "Ann");
    ASSERT_FALSE(original.empty());
    std::size_t caseOnly = 0;
    for (std::size_t at = 0; at < original.size(); ++at)
        for (char c = ' '; c <= '~'; ++c) {
            if (c == original[at])
                continue;
            std::string edited = original;
            edited[at] = c;
            const ClassCheck check = Check(edited);
            if (check.receipts.empty()) {
                EXPECT_NE(check.Summary().find("holds no receipt"), std::string::npos);
                continue;
            }
            for (const CheckedReceipt& checked : check.receipts) {
                SCOPED_TRACE(edited);
                if (checked.result == Result::Won && Lower(edited) == original) {
                    EXPECT_EQ(checked.preemptions, 1);
                    ++caseOnly;
                } else {
                    EXPECT_EQ(checked.result, Result::Rejected);
                    EXPECT_FALSE(checked.why.empty());
                }
            }
        }
    EXPECT_GT(caseOnly, 0U);
}

TEST(ReceiptTest, ReceiptsThatCannotBeUsedAreRejectedWithTheirReason)
{
    const std::string good = ReceiptOf("kreuz", "f21", "Ann");
    ASSERT_FALSE(good.empty());
    const auto made = [](const char* lesson, const char* program, const char* variant,
                         const char* challenge) {
        return racelab::FormatReceipt({"Ann", lesson, program, variant, challenge, {}});
    };
    const struct {
        std::string text;
        ReceiptRead::Problem problem;
        const char* why;
    } cases[] = {
        {good.substr(0, good.size() - 1), ReceiptRead::Problem::Damaged, "edited or cut"},
        {good.substr(0, good.rfind('.')), ReceiptRead::Problem::Damaged, "it was cut"},
        {good + ".x1", ReceiptRead::Problem::Damaged, "more fields"},
        {"racelab2" + good.substr(8), ReceiptRead::Problem::OtherVersion, "version 2"},
        {"racelab1", ReceiptRead::Problem::Damaged, "it was cut"},
        {good + std::string(5000, '1'), ReceiptRead::Problem::Damaged, "longer than any"},
        {made("queue", "schlange", "none", "lost-item"), ReceiptRead::Problem::Unknown,
         "no lesson queue"},
        {made("transfers", "galmee", "source-first", "deadlock"), ReceiptRead::Problem::Unknown,
         "no program galmee"},
        {made("transfers", "kreuz", "none", "deadlock"), ReceiptRead::Problem::Unknown,
         "no variant none"},
        {made("transfers", "kreuz", "source-first", "lost-value"), ReceiptRead::Problem::Unknown,
         "no challenge lost-value"},
    };
    for (const auto& tried : cases) {
        SCOPED_TRACE(tried.text.substr(0, 100));
        const ReceiptRead read = racelab::ReadReceipt(tried.text);
        EXPECT_EQ(read.problem, tried.problem);
        EXPECT_NE(read.why.find(tried.why), std::string::npos) << read.why;
        const ClassCheck check = Check(tried.text);
        ASSERT_EQ(check.receipts.size(), 1U);
        EXPECT_EQ(check.receipts[0].result, Result::Rejected);
        EXPECT_EQ(check.receipts[0].why, read.why);
    }
}

// A schedule that does not make the damage that its challenge asks for is
// not won, and says which damage its run lacks.
TEST(ReceiptTest, AScheduleWithoutTheDamageIsNotWon)
{
    const ClassCheck check =
        Check(racelab::FormatReceipt({"Ann", "array", "galmee", "none", "lost-value", {}}));
    ASSERT_EQ(check.receipts.size(), 1U);
    EXPECT_EQ(check.receipts[0].result, Result::NotWon);
    EXPECT_EQ(check.receipts[0].preemptions, 0);
    EXPECT_NE(check.receipts[0].why.find("does not show a value overwritten and lost"),
              std::string::npos)
        << check.receipts[0].why;
}

// Receipts that racelab wrote before stay won in every later racelab: one
// of each lesson's first challenge, as `racelab play` made them; and one
// that the page made (its test checks that the page still makes it).
TEST(ReceiptTest, ReceiptsOfAnEarlierRacelabAndOfThePageAreWon)
{
    const struct {
        const char* file;
        const char* summary;
        const char* name;
    } kept[] = {{"version-1.txt", "5 receipts: 5 won, 0 not won, 0 rejected.", "Tess"},
                {"made-on-the-page.txt", "1 receipt: 1 won, 0 not won, 0 rejected.", "Paige"}};
    for (const auto& receipts : kept) {
        std::ifstream file(std::string(RECEIPTS_DIR) + "/" + receipts.file, std::ios::binary);
        const ClassCheck check = Check(
            std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()));
        EXPECT_EQ(check.Summary(), receipts.summary) << receipts.file;
        for (const CheckedReceipt& checked : check.receipts)
            EXPECT_EQ(checked.read.receipt.name, receipts.name) << checked.text;
    }
}

TEST(ReceiptTest, NamesAreKeptAsTypedWithoutWhatNoReceiptCarries)
{
    const struct {
        std::string typed;
        std::string kept;
    } cases[] = {
        {"  Ann Lee \t", "Ann Lee"},
        {"Zoë\x01 Ng\x7f", "Zoë Ng"},
        {"Bad\xff\xfe byte\xc3", "Bad byte"},
        {"\xed\xa0\x80surrogate \xe0\x80\x80overlong", "surrogate overlong"},
        {"\r\n", ""},
        {std::string(59, 'a') + "ë", std::string(59, 'a')},
        {std::string(70, 'b'), std::string(60, 'b')},
    };
    for (const auto& name : cases)
        EXPECT_EQ(racelab::ReceiptName(name.typed), name.kept) << name.typed;
}

// Receipts as classes hand them in: one a line, a column of an exported
// table, inside sentences and mail quotes, in capitals, in UTF-16.
TEST(ClassCheckTest, FindsTheReceiptsInWhateverHoldsThem)
{
    const std::string ann = ReceiptOf("galmee", "mmm12", "Ann");
    const std::string ben = ReceiptOf("kreuz", "f21", "Ben");
    const auto utf16 = [](const std::string& ascii) {
        std::string bytes = "\xff\xfe";
        for (const char c : ascii)
            bytes += std::string{c, '\0'};
        return bytes;
    };
    const std::string table = "Name,Mail,Receipt\r\n\"Ann\",ann@school.example,\"" + ann +
        "\"\r\nBen,,\"" + ben + "\"\r\n";
    std::string capitals = ann;
    for (char& c : capitals)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const struct {
        std::string text;
        std::vector<std::size_t> lines;
    } cases[] = {
        {ann + "\r\n" + ben + "\r\n", {1, 2}},
        {table, {2, 3}},
        {utf16(table), {2, 3}},
        {"Here is mine: " + ann + ". And Ben's: " + ben + "-\n", {1, 1}},
        {"> > " + ann + "\n>\n> " + ben, {1, 3}},
        {capitals + "\n\n" + ben, {1, 3}},
    };
    for (const auto& given : cases) {
        SCOPED_TRACE(given.text);
        const ClassCheck check = Check(given.text);
        ASSERT_EQ(check.receipts.size(), given.lines.size()) << check.Summary();
        for (std::size_t i = 0; i < given.lines.size(); ++i) {
            EXPECT_EQ(check.receipts[i].line, given.lines[i]);
            EXPECT_EQ(check.receipts[i].result, Result::Won) << check.receipts[i].why;
        }
        EXPECT_EQ(check.Summary(), "2 receipts: 2 won, 0 not won, 0 rejected.");
    }
}

TEST(ClassCheckTest, TextsWithoutReceiptsAndHugeOnesAreAnsweredInOneLine)
{
    const std::string receipt = ReceiptOf("galmee", "mmm12", "Ann");
    const struct {
        std::string text;
        std::size_t receipts;
        const char* summary;
    } cases[] = {
        {"", 0, "It holds no receipt"},
        {"I won the challenge! racelab is great.", 0, "It holds no receipt"},
        {std::string(10 << 20, 'x'), 0, "It holds no receipt"},
        {std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x01\0", 20), 0, "binary data"},
        {"racelab1" + std::string(10 << 20, 'a'), 1, "1 receipt: 0 won, 0 not won, 1 rejected."},
        {[&] {
             std::string many;
             for (std::size_t i = 0; i < racelab::kMostReceipts + 3; ++i)
                 many += receipt + "\n";
             return many;
         }(),
         racelab::kMostReceipts, "3 more were not checked"},
    };
    for (const auto& given : cases) {
        const ClassCheck check = Check(given.text);
        EXPECT_EQ(check.receipts.size(), given.receipts);
        const std::string summary = check.Summary();
        EXPECT_NE(summary.find(given.summary), std::string::npos) << summary;
        EXPECT_EQ(summary.find('\n'), std::string::npos) << summary;
    }
}

// The same run handed in under two names is named on both rows; a learner
// who hands in the same receipt twice is not.
TEST(ClassCheckTest, NamesTheSameScheduleUnderDifferentNames)
{
    const std::string ann = ReceiptOf("galmee", "mmm12", "Ann");
    const std::string ben = ReceiptOf("galmee", "mmm12", "Ben");
    const std::string cy = ReceiptOf("kreuz", "f21", "Cy");
    const ClassCheck check = Check(ann + "\n" + ben + "\n" + cy + "\n" + ann + "\n");
    ASSERT_EQ(check.receipts.size(), 4U);
    const std::vector<std::vector<std::size_t>> same = {{1}, {0, 3}, {}, {1}};
    for (std::size_t i = 0; i < same.size(); ++i)
        EXPECT_EQ(check.receipts[i].sameAs, same[i]) << i;
    EXPECT_EQ(racelab::SameAsText(check, check.receipts[1]), "line 1 (Ann), line 4 (Ann)");
}

// A class that all hand in one run: each row names a few of the others and
// counts the rest, so that the check stays linear.
TEST(ClassCheckTest, AWholeClassOfOneRunIsNamedInPartAndCounted)
{
    std::string receipts;
    constexpr std::size_t kLearners = 3000;
    for (std::size_t learner = 1; learner <= kLearners; ++learner) {
        Receipt receipt{"L", "array", "galmee", "none", "lost-value", {1, {{3, 0, true}}}};
        receipt.name += std::to_string(learner);
        receipts += racelab::FormatReceipt(receipt);
        receipts += '\n';
    }
    const ClassCheck check = Check(receipts);
    ASSERT_EQ(check.won, kLearners);
    for (const CheckedReceipt& checked : check.receipts) {
        EXPECT_EQ(checked.sameCount, kLearners - 1);
        ASSERT_EQ(checked.sameAs.size(), racelab::kMostSameNamed);
    }
    EXPECT_EQ(racelab::SameAsText(check, check.receipts[0], 2),
              "line 2 (L2), line 3 (L3) and 2997 more");
}

TEST(ClassCheckTest, TheCsvHasARowForEachReceiptAndNoCellThatASpreadsheetRuns)
{
    const std::string ann = ReceiptOf("galmee", "mmm12", "=1+2, \"Ann\"");
    const ClassCheck check = Check(ann + "\nracelab1.cut\n");
    const std::string csv = racelab::ClassCsv(check);
    EXPECT_EQ(csv,
              "line,name,lesson,program,variant,challenge,result,why,preemptions,fewest,"
              "same schedule as,receipt\r\n"
              "1,\"'=1+2, \"\"Ann\"\"\",array,galmee,none,lost-value,won,,1,1,," +
                  ann +
                  "\r\n"
                  "2,,,,,,rejected,it lacks fields: it was cut,,,,racelab1.cut\r\n");
}

}  // namespace
