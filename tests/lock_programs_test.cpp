// Runs the built kreuz, reihe, spalt, ganz, falls, weck and warte many times
// and judges each run by what its program can print: only its own lines, in
// an order its locks allow, with what the sound ones keep, and an ending
// that the program may have: whole, with status 0, or, where the workers can
// wait for each other for ever, the one line that says so, last, and
// status 4.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "opposite_lock_orders.h"
#include "run_program.h"

namespace {

using testing_support::kOppositeLockOrders;
using testing_support::ProgramResult;
using testing_support::RunProgram;
using testing_support::StandardOutput;

#ifdef FEW_PROGRAM_RUNS
constexpr int kRuns = 10;
#else
constexpr int kRuns = 40;
#endif

// How long one run may take before it counts as a hang. Even stuck, a
// program ends about a second after it starts.
constexpr std::chrono::seconds kPatience{30};

// The status of a program whose workers did not end in time.
constexpr int kStuckStatus = 4;

const std::string kDeadlocked =
    "Verklemmung: jede Ueberweisung wartet auf ein Konto, das die andere gesperrt hat";
const std::string kAllAsleep = "Haenger: alle schlafen, und keiner weckt mehr einen anderen";

// What is wrong with a run, in a few words; empty when its program can end
// so.
using Judge = std::string (*)(const ProgramResult&);

std::string StatusIs(const ProgramResult& result, int expected, const std::string& ending)
{
    if (result.exitStatus == expected)
        return "";
    return ending + " with status " + std::to_string(result.exitStatus) + ", not " +
        std::to_string(expected);
}

// The lines of an output, when each of them ends in CR LF and holds no other
// CR or LF.
std::optional<std::vector<std::string>> CrLfLines(const std::string& output)
{
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < output.size();) {
        const std::size_t end = output.find("\r\n", start);
        if (end == std::string::npos)
            return std::nullopt;
        std::string line = output.substr(start, end - start);
        if (line.find_first_of("\r\n") != std::string::npos)
            return std::nullopt;
        lines.push_back(std::move(line));
        start = end + 2;
    }
    return lines;
}

// What a line holds between a known beginning and a known end.
std::optional<std::string> Between(const std::string& line, const std::string& before,
                                   const std::string& after)
{
    if (line.size() < before.size() + after.size() || !line.starts_with(before) ||
        !line.ends_with(after))
        return std::nullopt;
    return line.substr(before.size(), line.size() - before.size() - after.size());
}

// A decimal number as the programs print it: digits, a minus sign before a
// negative one.
std::optional<std::int64_t> Number(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    const std::size_t digitsAt = text->starts_with("-") ? 1 : 0;
    const std::size_t digits = text->size() - digitsAt;
    if (digits == 0 || digits > 18 ||
        text->find_first_not_of("0123456789", digitsAt) != std::string::npos)
        return std::nullopt;
    return std::stoll(*text);
}

// ---- kreuz and reihe

// What one transfer prints once it holds its first section, as its
// insertions into the stream: the same words whichever account that is.
std::vector<std::string> LockLinePieces(const std::string& transfer)
{
    return {"Ueberweisung " + transfer, ": erstes Konto gesperrt", "\r\n"};
}

std::string Joined(const std::vector<std::string>& pieces)
{
    std::string text;
    for (const std::string& piece : pieces)
        text += piece;
    return text;
}

// Every text made of the two sequences' pieces, each in its own order.
void Interleavings(const std::vector<std::string>& a, std::size_t nextA,
                   const std::vector<std::string>& b, std::size_t nextB, const std::string& text,
                   std::set<std::string>& texts)
{
    if (nextA == a.size() && nextB == b.size())
        texts.insert(text);
    if (nextA < a.size())
        Interleavings(a, nextA + 1, b, nextB, text + a[nextA], texts);
    if (nextB < b.size())
        Interleavings(a, nextA, b, nextB + 1, text + b[nextB], texts);
}

struct TransferRules {
    bool canEndWhole;
    bool canDeadlock;
};

// A whole run holds one transfer's sections until its lines are out, so
// the transfers' lines come one transfer after the other, and the balances
// keep their sum. Deadlocked, each transfer printed its lock line while it
// held its first section, both at once, and nothing after that.
std::string JudgeTransfers(const ProgramResult& result, const TransferRules& rules)
{
    const std::string first = Joined(LockLinePieces("1")) + "Ueberweisung 1: 30 von A nach B\r\n";
    const std::string second = Joined(LockLinePieces("2")) + "Ueberweisung 2: 20 von B nach A\r\n";
    const std::string balances = "Konto A: 90, Konto B: 110, Summe: 200\r\n";
    if (result.standardOutput == first + second + balances ||
        result.standardOutput == second + first + balances) {
        if (!rules.canEndWhole)
            return "ended whole";
        return StatusIs(result, 0, "ended whole");
    }

    std::set<std::string> lockLines;
    Interleavings(LockLinePieces("1"), 0, LockLinePieces("2"), 0, "", lockLines);
    const std::string& output = result.standardOutput;
    const std::string stuckLine = kDeadlocked + "\r\n";
    if (output.ends_with(stuckLine) &&
        lockLines.count(output.substr(0, output.size() - stuckLine.size())) > 0) {
        if (!rules.canDeadlock)
            return "deadlocked, though both transfers lock in one order";
        return StatusIs(result, kStuckStatus, "deadlocked");
    }
    return "not what the transfers print, whole or deadlocked";
}

// ---- spalt and ganz

struct WithdrawalRules {
    // Each withdrawal checks and takes its money under one section.
    bool oneSection;
};

// Every line is printed under the account's section, so the lines come in
// the order in which the withdrawals held it, and the balance can be
// followed through them.
std::string JudgeWithdrawals(const ProgramResult& result, const WithdrawalRules& rules)
{
    const auto lines = CrLfLines(result.standardOutput);
    if (!lines || lines->empty())
        return "no lines, or a line not ended by CR LF";

    enum class Step { kNone, kCovered, kNotCovered, kTaken };
    std::map<std::string, Step> steps{{"1", Step::kNone}, {"2", Step::kNone}};
    std::int64_t balance = 100;
    int covered = 0;
    for (std::size_t i = 0; i + 1 < lines->size(); ++i) {
        const std::string& line = (*lines)[i];
        const auto said = std::find_if(steps.begin(), steps.end(), [&line](const auto& step) {
            return line.starts_with("Abhebung " + step.first + ": 80 ");
        });
        if (said == steps.end())
            return "a line no withdrawal prints: \"" + line + "\"";
        const std::string& who = said->first;
        Step& step = said->second;
        const std::string what = line.substr(("Abhebung " + who + ": 80 ").size());
        if (what == "gedeckt" || what == "nicht gedeckt") {
            const bool saysCovered = what == "gedeckt";
            if (step != Step::kNone)
                return "Abhebung " + who + " checks twice";
            if (saysCovered != (balance >= 80))
                return "\"" + line + "\" at a balance of " + std::to_string(balance);
            const Step other = steps[who == "1" ? "2" : "1"];
            if (rules.oneSection && other == Step::kCovered)
                return "Abhebung " + who + " checks between the other's check and its taking";
            step = saysCovered ? Step::kCovered : Step::kNotCovered;
            covered += saysCovered ? 1 : 0;
        } else if (const auto left = Number(Between(what, "abgehoben, Kontostand ", ""))) {
            if (step != Step::kCovered)
                return "Abhebung " + who + " takes its money without a covered check";
            balance -= 80;
            if (*left != balance)
                return "\"" + line + "\" where " + std::to_string(balance) + " is left";
            step = Step::kTaken;
        } else {
            return "a line no withdrawal prints: \"" + line + "\"";
        }
    }
    for (const auto& [who, step] : steps)
        if (step == Step::kNone || step == Step::kCovered)
            return "Abhebung " + who + " did not finish before main printed the balance";
    if (Number(Between(lines->back(), "Kontostand: ", "")) != balance)
        return "the last line is not the balance " + std::to_string(balance);
    if (rules.oneSection && (covered != 1 || balance != 20))
        return "under one section exactly one withdrawal is covered, and 20 is left";
    return StatusIs(result, 0, "ended");
}

// ---- falls, weck and warte

struct SlotRules {
    // Consumers check the slot once, with `if`, so they can take from it empty.
    bool checksOnce;
    // The threads can all end asleep.
    bool canStick;
};

// Every line is printed under the slot's section, so the slot can be
// followed through the lines: the producer fills it only when it is empty,
// and a consumer takes what it holds.
std::string JudgeSlot(const ProgramResult& result, const SlotRules& rules)
{
    const auto lines = CrLfLines(result.standardOutput);
    if (!lines || lines->empty())
        return "no lines, or a line not ended by CR LF";

    std::int64_t slot = 0;
    std::int64_t nextItem = 1;
    std::map<std::string, int> takes{{"Verbraucher A", 0}, {"Verbraucher B", 0}};
    std::vector<std::int64_t> taken;
    for (std::size_t i = 0; i + 1 < lines->size(); ++i) {
        const std::string& line = (*lines)[i];
        if (const auto put = Number(Between(line, "Erzeuger: legt ", " ins Fach"))) {
            if (*put != nextItem || slot != 0)
                return "\"" + line + "\" when item " + std::to_string(nextItem) +
                    " is next and the slot holds " + std::to_string(slot);
            slot = nextItem++;
            continue;
        }
        const auto taker = std::find_if(takes.begin(), takes.end(), [&line](const auto& take) {
            return Number(Between(line, take.first + ": nimmt ", "")).has_value();
        });
        if (taker == takes.end())
            return "a line no thread prints: \"" + line + "\"";
        const std::int64_t item = *Number(Between(line, taker->first + ": nimmt ", ""));
        if (item != slot)
            return "\"" + line + "\" when the slot holds " + std::to_string(slot);
        if (item == 0 && !rules.checksOnce)
            return "a consumer that checks again took from the empty slot";
        if (++taker->second > 2)
            return taker->first + " takes a third time";
        if (item != 0)
            taken.push_back(item);
        slot = 0;
    }

    const bool allDone =
        nextItem == 5 && takes["Verbraucher A"] == 2 && takes["Verbraucher B"] == 2;
    const std::string& last = lines->back();
    if (last == kAllAsleep) {
        if (!rules.canStick)
            return "all asleep, though each waiter is woken by what it waits for";
        if (allDone)
            return "all asleep, though every thread has done its work";
        return StatusIs(result, kStuckStatus, "all asleep");
    }
    const auto left = last == "Fach leer" ? std::optional<std::int64_t>(0)
                                          : Number(Between(last, "Im Fach geblieben: ", ""));
    if (!left || (last != "Fach leer" && *left == 0))
        return "the last line is neither what the slot holds nor that all sleep";
    if (*left != slot)
        return "\"" + last + "\" when the slot holds " + std::to_string(slot);
    if (!allDone)
        return "main printed the slot before every thread had done its work";
    std::sort(taken.begin(), taken.end());
    if (!rules.checksOnce && taken != std::vector<std::int64_t>{1, 2, 3, 4})
        return "not every item was taken exactly once";
    return StatusIs(result, 0, "ended whole");
}

// ---- the programs

std::string JudgeKreuz(const ProgramResult& result)
{
    return JudgeTransfers(result, {.canEndWhole = true, .canDeadlock = true});
}

std::string JudgeReihe(const ProgramResult& result)
{
    return JudgeTransfers(result, {.canEndWhole = true, .canDeadlock = false});
}

// The stand-in for kreuz that deadlocks in every run.
std::string JudgeDeadlockedKreuz(const ProgramResult& result)
{
    return JudgeTransfers(result, {.canEndWhole = false, .canDeadlock = true});
}

std::string JudgeSpalt(const ProgramResult& result)
{
    return JudgeWithdrawals(result, {.oneSection = false});
}

std::string JudgeGanz(const ProgramResult& result)
{
    return JudgeWithdrawals(result, {.oneSection = true});
}

std::string JudgeFalls(const ProgramResult& result)
{
    return JudgeSlot(result, {.checksOnce = true, .canStick = true});
}

std::string JudgeWeck(const ProgramResult& result)
{
    return JudgeSlot(result, {.checksOnce = false, .canStick = true});
}

std::string JudgeWarte(const ProgramResult& result)
{
    return JudgeSlot(result, {.checksOnce = false, .canStick = false});
}

struct ProgramCase {
    const char* name;
    const char* path;
    Judge judge;
    std::vector<std::string> environment{};
};

void PrintTo(const ProgramCase& program, std::ostream* out)
{
    *out << program.name;
}

const ProgramCase kPrograms[] = {
    {"kreuz", KREUZ_PROGRAM, JudgeKreuz, kOppositeLockOrders},
    {"reihe", REIHE_PROGRAM, JudgeReihe},
    {"spalt", SPALT_PROGRAM, JudgeSpalt},
    {"ganz", GANZ_PROGRAM, JudgeGanz},
    {"falls", FALLS_PROGRAM, JudgeFalls},
    {"weck", WECK_PROGRAM, JudgeWeck},
    {"warte", WARTE_PROGRAM, JudgeWarte},
};

const ProgramCase& Program(const std::string& name)
{
    return *std::find_if(std::begin(kPrograms), std::end(kPrograms),
                         [&name](const ProgramCase& program) { return program.name == name; });
}

// Runs the program once into a file or a pipe and judges the run.
void ExpectAllowedRun(const ProgramCase& program, StandardOutput output)
{
    const ProgramResult result = RunProgram({.program = program.path,
                                             .extraEnvironment = program.environment,
                                             .output = output,
                                             .patience = kPatience});
    ASSERT_FALSE(result.ranOutOfPatience)
        << program.name << " was still running after " << kPatience.count() << " s";
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(program.judge(result), "") << "status " << result.exitStatus << ", output:\n"
                                         << result.standardOutput;
}

class LockProgramTest : public testing::TestWithParam<ProgramCase> {};

TEST_P(LockProgramTest, EveryRunEndsAsItsProgramMay)
{
    for (int run = 0; run < kRuns && !HasFailure(); ++run)
        ExpectAllowedRun(GetParam(), run % 2 == 0 ? StandardOutput::File : StandardOutput::Pipe);
}

INSTANTIATE_TEST_SUITE_P(Programs, LockProgramTest, testing::ValuesIn(kPrograms),
                         [](const testing::TestParamInfo<ProgramCase>& info) {
                             return std::string(info.param.name);
                         });

// kreuz runs deadlock only now and then. The stand-in runs kreuz's own
// transfers and main on sections that make them deadlock every time: main
// must say so in its one line, print nothing after it, and end with status
// 4, through a file and through a pipe.
TEST(KreuzDeadlockTest, SaysSoLastAndEndsWithFour)
{
    const ProgramCase deadlocked{"deadlocked_kreuz", DEADLOCKED_KREUZ_PROGRAM, JudgeDeadlockedKreuz,
                                 kOppositeLockOrders};
    for (const auto output : {StandardOutput::File, StandardOutput::Pipe})
        ExpectAllowedRun(deadlocked, output);
}

// The judges, on outputs the programs' races can print and on outputs their
// locks forbid: these run no program.
struct Printed {
    const char* what;
    const char* program;
    int exitStatus;
    std::string output;
};

const std::string kWholeWarte =
    "Erzeuger: legt 1 ins Fach\r\nVerbraucher A: nimmt 1\r\nErzeuger: legt 2 ins Fach\r\n"
    "Verbraucher B: nimmt 2\r\nErzeuger: legt 3 ins Fach\r\nVerbraucher A: nimmt 3\r\n"
    "Erzeuger: legt 4 ins Fach\r\nVerbraucher B: nimmt 4\r\nFach leer\r\n";
const std::string kWholeReihe =
    "Ueberweisung 2: erstes Konto gesperrt\r\nUeberweisung 2: 20 von B nach A\r\n"
    "Ueberweisung 1: erstes Konto gesperrt\r\nUeberweisung 1: 30 von A nach B\r\n"
    "Konto A: 90, Konto B: 110, Summe: 200\r\n";
const std::string kDeadlockedKreuz = "Ueberweisung 1: erstes Konto gesperrt\r\n"
                                     "Ueberweisung 2: erstes Konto gesperrt\r\n" +
    kDeadlocked + "\r\n";

const Printed kPossible[] = {
    {"reihe whole", "reihe", 0, kWholeReihe},
    {"warte whole", "warte", 0, kWholeWarte},
    {"weck whole", "weck", 0, kWholeWarte},
    {"kreuz deadlocked, its lock lines mixed", "kreuz", 4,
     "Ueberweisung 1Ueberweisung 2: erstes Konto gesperrt: erstes Konto gesperrt\r\n\r\n" +
         kDeadlocked + "\r\n"},
    {"spalt overdrawn", "spalt", 0,
     "Abhebung 1: 80 gedeckt\r\nAbhebung 2: 80 gedeckt\r\n"
     "Abhebung 2: 80 abgehoben, Kontostand 20\r\nAbhebung 1: 80 abgehoben, Kontostand -60\r\n"
     "Kontostand: -60\r\n"},
    {"falls took from the empty slot", "falls", 0,
     "Erzeuger: legt 1 ins Fach\r\nVerbraucher A: nimmt 1\r\nErzeuger: legt 2 ins Fach\r\n"
     "Verbraucher B: nimmt 2\r\nErzeuger: legt 3 ins Fach\r\nVerbraucher B: nimmt 3\r\n"
     "Verbraucher A: nimmt 0\r\nErzeuger: legt 4 ins Fach\r\nIm Fach geblieben: 4\r\n"},
    {"falls: two consumers took from the empty slot, the producer waits for ever", "falls", 4,
     "Erzeuger: legt 1 ins Fach\r\nVerbraucher B: nimmt 1\r\nVerbraucher A: nimmt 0\r\n"
     "Erzeuger: legt 2 ins Fach\r\nVerbraucher A: nimmt 2\r\nVerbraucher B: nimmt 0\r\n"
     "Erzeuger: legt 3 ins Fach\r\n" +
         kAllAsleep + "\r\n"},
    {"weck: all asleep", "weck", 4,
     "Erzeuger: legt 1 ins Fach\r\nVerbraucher A: nimmt 1\r\n" + kAllAsleep + "\r\n"},
};

std::string WithoutCarriageReturns(std::string text)
{
    std::erase(text, '\r');
    return text;
}

const Printed kForbidden[] = {
    {"reihe deadlocked", "reihe", 4,
     "Ueberweisung 1: erstes Konto gesperrt\r\nUeberweisung 2: erstes Konto gesperrt\r\n" +
         kDeadlocked + "\r\n"},
    {"kreuz whole, with the stuck status", "kreuz", 4,
     "Ueberweisung 1: erstes Konto gesperrt\r\nUeberweisung 1: 30 von A nach B\r\n"
     "Ueberweisung 2: erstes Konto gesperrt\r\nUeberweisung 2: 20 von B nach A\r\n"
     "Konto A: 90, Konto B: 110, Summe: 200\r\n"},
    {"kreuz deadlocked, with status 0", "kreuz", 0, kDeadlockedKreuz},
    {"kreuz: a line after the deadlock line", "kreuz", 4,
     kDeadlockedKreuz + "Ueberweisung 1: 30 von A nach B\r\n"},
    {"kreuz: money moved in a deadlock", "kreuz", 4,
     "Ueberweisung 1: erstes Konto gesperrt\r\nUeberweisung 1: 30 von A nach B\r\n"
     "Ueberweisung 2: erstes Konto gesperrt\r\n" +
         kDeadlocked + "\r\n"},
    {"reihe: a balance changed", "reihe", 0,
     "Ueberweisung 1: erstes Konto gesperrt\r\nUeberweisung 1: 30 von A nach B\r\n"
     "Ueberweisung 2: erstes Konto gesperrt\r\nUeberweisung 2: 20 von B nach A\r\n"
     "Konto A: 70, Konto B: 130, Summe: 200\r\n"},
    {"ganz overdrawn", "ganz", 0,
     "Abhebung 1: 80 gedeckt\r\nAbhebung 2: 80 gedeckt\r\n"
     "Abhebung 2: 80 abgehoben, Kontostand 20\r\nAbhebung 1: 80 abgehoben, Kontostand -60\r\n"
     "Kontostand: -60\r\n"},
    {"spalt: a withdrawal taken without its check", "spalt", 0,
     "Abhebung 1: 80 abgehoben, Kontostand 20\r\nAbhebung 2: 80 nicht gedeckt\r\n"
     "Kontostand: 20\r\n"},
    {"spalt: main's balance is not the withdrawals'", "spalt", 0,
     "Abhebung 1: 80 gedeckt\r\nAbhebung 1: 80 abgehoben, Kontostand 20\r\n"
     "Abhebung 2: 80 nicht gedeckt\r\nKontostand: 100\r\n"},
    {"warte took from the empty slot", "warte", 0,
     "Erzeuger: legt 1 ins Fach\r\nVerbraucher A: nimmt 1\r\nErzeuger: legt 2 ins Fach\r\n"
     "Verbraucher B: nimmt 2\r\nErzeuger: legt 3 ins Fach\r\nVerbraucher B: nimmt 3\r\n"
     "Verbraucher A: nimmt 0\r\nErzeuger: legt 4 ins Fach\r\nIm Fach geblieben: 4\r\n"},
    {"weck: one item taken twice", "weck", 0,
     "Erzeuger: legt 1 ins Fach\r\nVerbraucher A: nimmt 1\r\nVerbraucher B: nimmt 1\r\n"
     "Erzeuger: legt 2 ins Fach\r\nVerbraucher A: nimmt 2\r\nErzeuger: legt 3 ins Fach\r\n"
     "Verbraucher B: nimmt 3\r\nErzeuger: legt 4 ins Fach\r\nFach leer\r\n"},
    {"warte all asleep", "warte", 4,
     "Erzeuger: legt 1 ins Fach\r\nVerbraucher A: nimmt 1\r\n" + kAllAsleep + "\r\n"},
    {"falls all asleep after every thread's work", "falls", 4,
     kWholeWarte.substr(0, kWholeWarte.size() - std::string("Fach leer\r\n").size()) + kAllAsleep +
         "\r\n"},
    {"warte with lines ended by LF alone", "warte", 0, WithoutCarriageReturns(kWholeWarte)},
};

TEST(LockProgramJudgeTest, AcceptsWhatTheProgramsCanPrint)
{
    for (const Printed& printed : kPossible) {
        SCOPED_TRACE(printed.what);
        EXPECT_EQ(Program(printed.program).judge({printed.exitStatus, printed.output, ""}), "");
    }
}

TEST(LockProgramJudgeTest, RejectsWhatTheirLocksForbid)
{
    for (const Printed& printed : kForbidden) {
        SCOPED_TRACE(printed.what);
        EXPECT_NE(Program(printed.program).judge({printed.exitStatus, printed.output, ""}), "");
    }
}

}  // namespace
