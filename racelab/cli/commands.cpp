/*
 * Carries out three commands. explore searches the workers' schedules up to a preemption bound,
 * prints cumulative tables per bound, and tells the simplest schedule of each kind of damage. run
 * launches the built program many times on runner threads that share one RunResults, turns the
 * outputs into a histogram and judges each. explain reads an output and searches for the schedule
 * with the fewest preemptions that prints it. Reports go through runtime::cout, which each command
 * flushes before giving its status; refusals go to a stream on descriptor 2.
 */
#include "cli/commands.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "console.h"
#include "execution/bodies.h"
#include "search/explorer.h"
#include "causes/locked_outputs.h"
#include "views/narrate.h"
#include "search/search.h"
#include "thread.h"
#include "causes/verdict.h"

namespace racelab {

namespace {

using runtime::cout;
using runtime::endl;
using std::to_string;

void Say(const std::string& text)
{
    cout << text.c_str();
}

void SayLine(const std::string& text)
{
    cout << text.c_str() << endl;
}

// 99706 as "99,706".
std::string Grouped(std::uint64_t number)
{
    const std::string digits = to_string(number);
    std::string grouped;
    // A comma goes before each digit that has a multiple of three digits after it: for "99706", i
    // = 2 leaves 3 digits, so the comma falls before the 7.
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

std::string RightAligned(const std::string& text, std::size_t width)
{
    // Text already as wide as width, or wider, comes back unchanged, never cut; the columns of a
    // table shift rather than lose digits.
    return std::string(text.size() < width ? width - text.size() : 0, ' ') + text;
}

std::string LeftAligned(const std::string& text, std::size_t width)
{
    return text + std::string(text.size() < width ? width - text.size() : 0, ' ');
}

std::string Seconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

std::string Percent(std::uint64_t part, std::uint64_t whole)
{
    char text[32];
    // A whole of zero prints "0.0%" instead of dividing by zero.
    std::snprintf(text, sizeof text, "%.1f%%",
                  whole == 0 ? 0.0
                             : 100.0 * static_cast<double>(part) / static_cast<double>(whole));
    return text;
}

std::string Mebibytes(std::size_t bytes)
{
    // Adding half a mebibyte (1 << 19) before shifting by 20 rounds to the nearest: 1,572,864
    // bytes, 1.5 MiB, gives 2 MiB, and 524,287 bytes gives 0 MiB.
    return to_string((bytes + (1u << 19)) >> 20) + " MiB";
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

unsigned Cores()
{
    // hardware_concurrency may give 0 when the count is unknown, so at least one is used.
    return std::max(1u, std::thread::hardware_concurrency());
}

// A schedule replayed with every step recorded, told in words, with what it
// prints.
std::string Told(const Bodies& bodies, const Schedule& schedule, Outcome& traced)
{
    // Trace is on so the narration has every step. traced is left filled for the caller, which
    // explain uses to compare the replay's output with the text.
    Execution execution(bodies);
    RunOptions options;
    options.trace = true;
    execution.Run(schedule, options, traced);
    return Narrate(schedule, traced) + "  It prints:\n" + MarkedLines(traced.output);
}

}  // namespace

int Execute(const ExploreCommand& command)
{
    ExploreOptions options;
    // With the lock, three preemptions reach every schedule there is.
    options.maxPreemptions = command.maxPreemptions.value_or(command.guarded ? 3 : 2);
    options.keepOutputs = command.guarded;
    // Spread over all cores only when the bound is 2 or more; smaller bounds run on one thread.
    options.threads = options.maxPreemptions >= 2 ? Cores() : 1;
    const Bodies bodies = command.guarded ? GuardedBodies() : UnguardedBodies();

    const auto start = std::chrono::steady_clock::now();
    Explored explored = Explore(bodies, options);
    const double seconds = SecondsSince(start);
    // The bounds run from 0 to deepest, one column or row each. With no entries in schedules,
    // deepest is -1 and the tables print only their headers.
    const int deepest = static_cast<int>(explored.schedules.size()) - 1;

    Say(command.guarded ? "mutu's workers, with the lock: "
                        : "galmee's workers, without the lock: ");
    Say("every schedule with at most " + to_string(options.maxPreemptions) +
        (options.maxPreemptions == 1 ? " preemption" : " preemptions") + ", both start orders" +
        (explored.complete ? ", which is every schedule there is." : "."));
    cout << endl
         << "(A step is one element read, one element write or one insertion into the stream; "
            "a preemption switches to the other worker while the running one could go on.)"
         << endl
         << endl;

    SayLine("  preemptions    schedules   distinct outputs");
    for (int k = 0; k <= deepest; ++k) {
        // The counts are cumulative, so row k counts every schedule with at most k preemptions;
        // only row 0 is exact, hence "0" for it and "<= k" for the others.
        SayLine(RightAligned(k == 0 ? "0" : "<= " + to_string(k), 13) +
                RightAligned(Grouped(explored.SchedulesUpTo(k)), 13) +
                RightAligned(Grouped(explored.OutputsUpTo(k)), 19));
    }
    cout << endl;

    // Padded to 56 so that each damage row's counts, 12 wide per bound, line up under this header.
    std::string header = LeftAligned("  schedules that show", 56);
    for (int k = 0; k <= deepest; ++k)
        header += RightAligned(k == 0 ? "0" : "<= " + to_string(k), 12);
    SayLine(header);
    bool damaged = false;
    for (int kind = 0; kind < kDamageKinds; ++kind) {
        const auto damage = static_cast<Damage>(kind);
        std::string row = LeftAligned("  " + std::string(DamageText(damage)), 56);
        for (int k = 0; k <= deepest; ++k)
            row += RightAligned(Grouped(explored.DamagedUpTo(damage, k)), 12);
        SayLine(row);
        // A kind counts as damage seen only when the search kept a simplest schedule for it. This
        // decides the FORBIDDEN wording below and whether schedules are told at the end.
        damaged = damaged || explored.simplest[static_cast<std::size_t>(kind)].has_value();
    }
    cout << endl;

    int status = 0;
    // A value that is no doubled initial value makes the exit status 1, whatever the lock check
    // below finds.
    if (explored.invariantBroken == 0) {
        SayLine("  In every schedule every element written and every value printed was an initial "
                "value "
                "doubled 0 to 100 times, modulo 2^32.");
    } else {
        Say("  BROKEN: in " + Grouped(explored.invariantBroken) +
            " schedules a value was written that is no initial value doubled 0 to 100 times; the "
            "simplest: " +
            Describe(*explored.simplestBroken) + ".");
        cout << endl;
        status = 1;
    }

    if (command.guarded) {
        const LockCheck check = CheckLock(explored);
        Say("  The lock allows " + Grouped(LockedOutputs().size()) +
            " distinct outputs; the search reached " + Grouped(check.reached) + " of them and " +
            Grouped(check.outside) + " other" + (check.outside == 1 ? "" : "s") + ".");
        cout << endl;
        if (!check.holds) {
            // A failed check is FORBIDDEN when an output fell outside the lock's set or any damage
            // was seen; otherwise it fails only because allowed outputs were not all reached.
            SayLine(check.outside > 0 || damaged
                        ? "  FORBIDDEN: the lock does not keep the two blocks apart."
                        : "  MISSING: the whole space was searched, and some outputs that the lock "
                          "allows are never printed.");
            status = 1;
        } else if (!explored.complete) {
            SayLine("  The bound left schedules unvisited, so not every allowed output need be "
                    "reached.");
        } else {
            SayLine(
                "  The whole space was searched: exactly the outputs that the lock allows can be "
                "printed.");
        }
    }

    SayLine("  " + Seconds(seconds) + " on " + to_string(options.threads) + " thread" +
            (options.threads == 1 ? "" : "s") + ", peak memory " + Mebibytes(PeakMemory()) + ".");

    if (damaged) {
        cout << endl
             << "The simplest schedule (fewest preemptions, then earliest) that shows each kind:"
             << endl;
        // Schedules already told, with the kind they were told for, so that a schedule simplest
        // for two kinds is narrated once and later refers back by that kind's name.
        std::vector<std::pair<Schedule, std::string>> told;
        for (int kind = 0; kind < kDamageKinds; ++kind) {
            const auto& schedule = explored.simplest[static_cast<std::size_t>(kind)];
            if (!schedule)
                continue;
            const char* name = DamageText(static_cast<Damage>(kind));
            cout << endl << "-- " << name << endl;
            const auto same = std::find_if(told.begin(), told.end(), [&](const auto& entry) {
                return entry.first == *schedule;
            });
            if (same != told.end()) {
                SayLine("  The same schedule as for \"" + same->second + "\".");
                continue;
            }
            Outcome traced;
            Say(Told(bodies, *schedule, traced));
            told.emplace_back(*schedule, name);
        }
    }
    cout.Flush();
    return status;
}

namespace {

// Sized to the number of runs before any runner starts; each runner claims indices through next,
// so each slot of captured and errors is written by one thread only. done counts finished runs for
// the progress bar.
struct RunResults {
    std::vector<Captured> captured;
    std::vector<std::string> errors;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
};

// Runs the program, again and again, until the runs are used up.
class RunnerThread : public Filox {
public:
    RunnerThread(const std::string& program, Capture capture, RunResults& results)
        : program_(program), capture_(capture), results_(results)
    {
    }

private:
    std::uint32_t Run() override
    {
        // next++ claims an index atomically. A runner stops at its first claim past the end, so
        // next can overshoot the run count, and those claims are dropped.
        for (std::size_t i = results_.next++; i < results_.captured.size(); i = results_.next++) {
            try {
                results_.captured[i] = RunCaptured(program_, capture_);
            } catch (const std::exception& error) {
                // A failed run leaves its captured slot default and its message at the same index,
                // which the caller checks before building the histogram.
                results_.errors[i] = error.what();
            }
            // Counted after errors too, so that done reaches the total and the bar fills.
            ++results_.done;
        }
        return 0;
    }

    std::string program_;
    Capture capture_;
    RunResults& results_;
};

void DrawProgress(runtime::ConsoleStream& err, std::size_t done, std::size_t total)
{
    constexpr std::size_t kWidth = 40;
    // filled = done * 40 / total: 250 of 1000 runs give 10 '#' and 30 '.'. The leading \r returns
    // to the start of the line, so each draw overwrites the last. A total of 0 draws a full bar.
    const std::size_t filled = total == 0 ? kWidth : done * kWidth / total;
    const std::string bar = "\r[" + std::string(filled, '#') + std::string(kWidth - filled, '.') +
        "] " + to_string(done) + "/" + to_string(total);
    err << bar.c_str();
}

}  // namespace

int Execute(const RunCommand& command)
{
    // mutu's runs are judged by the lock's rules: any output outside them is FORBIDDEN and fails
    // the command.
    const bool guarded = command.program == "mutu";
    const std::string path =
        command.programPath.empty() ? ProgramBeside(command.program) : command.programPath;
    Capture capture = command.capture;
    runtime::DescriptorSink standardError(2);
    runtime::ConsoleStream err(standardError);
    // Without a pseudo-terminal the runs fall back to a pipe, said on standard error, and the
    // report names the capture actually used.
    if (capture == Capture::Terminal && !TerminalAvailable()) {
        err << "racelab: no pseudo-terminal on this system; the runs go through a pipe"
            << runtime::endl;
        capture = Capture::Pipe;
    }

    RunResults results;
    results.captured.resize(static_cast<std::size_t>(command.runs));
    results.errors.resize(static_cast<std::size_t>(command.runs));
    // One runner per core; each runs its claimed runs one after another.
    const unsigned jobs = Cores();
    std::vector<std::unique_ptr<RunnerThread>> runners;
    const auto start = std::chrono::steady_clock::now();
    for (unsigned i = 0; i < jobs; ++i) {
        runners.push_back(std::make_unique<RunnerThread>(path, capture, results));
        runners.back()->Start();
    }
    const bool drawing = StandardErrorIsTerminal();
    for (auto& runner : runners) {
        // Runners are joined in turn in 100 ms slices, and the bar is redrawn at each time-out.
        // The bar is drawn only when standard error is a terminal, so a redirected log gets no \r
        // lines.
        while (runner->WaitForExit(100) == Filox::kWaitTimedOut) {
            if (drawing)
                DrawProgress(err, results.done, results.captured.size());
        }
    }
    const double seconds = SecondsSince(start);
    if (drawing) {
        DrawProgress(err, results.done, results.captured.size());
        err << runtime::endl;
    }
    // The first error in run order ends the command with 2 before anything is printed on standard
    // output.
    for (const std::string& error : results.errors) {
        if (!error.empty()) {
            err << "racelab: " << error.c_str() << runtime::endl;
            return 2;
        }
    }

    // The distinct outputs, most frequent first.
    std::map<std::string, std::uint64_t> counts;
    std::uint64_t failedRuns = 0;
    for (const Captured& run : results.captured) {
        ++counts[run.output];
        failedRuns += run.exitStatus != 0 ? 1 : 0;
    }
    // The map orders outputs by text. The stable sort by count, descending, keeps that text order
    // among equal counts, so ties come out the same way on every run.
    std::vector<std::pair<std::string, std::uint64_t>> histogram(counts.begin(), counts.end());
    std::stable_sort(histogram.begin(), histogram.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });

    const auto total = static_cast<std::uint64_t>(command.runs);
    Say(command.program + " (" + path + "), " + Grouped(total) + " runs with standard output " +
        CaptureName(capture) + ", " + to_string(jobs) + " at a time: " + Seconds(seconds) + ", " +
        to_string(static_cast<long long>(static_cast<double>(total) / std::max(seconds, 1e-9))) +
        " runs a second.");
    cout << endl << endl;
    SayLine("   runs   share  output   verdict");

    int status = 0;
    std::uint64_t racyRuns = 0;
    std::vector<std::size_t> racy;
    std::vector<Verdict> verdicts;
    const SearchLimits quickSearch{6, 50000};
    for (std::size_t i = 0; i < histogram.size(); ++i) {
        Verdict verdict = JudgeText(histogram[i].first);
        // An output that the lock does not allow is racy; its runs are counted and its histogram
        // index kept.
        if (!verdict.locked) {
            racyRuns += histogram[i].second;
            racy.push_back(i);
            // What a schedule that prints this shows, for the most frequent.
            if (racy.size() <= 10 && verdict.wellFormed && !guarded) {
                const SearchResult found =
                    FindSchedule(UnguardedBodies(), histogram[i].first, quickSearch);
                if (found.schedule) {
                    Execution execution(UnguardedBodies());
                    Outcome outcome;
                    execution.Run(*found.schedule, {}, outcome);
                    for (int kind = 0; kind < kDamageKinds; ++kind) {
                        const auto damage = static_cast<Damage>(kind);
                        if (outcome.damage.Has(damage) && !verdict.certain.Has(damage))
                            verdict.possible.Add(damage);
                    }
                }
            }
        }
        // For mutu each output outside the lock is marked FORBIDDEN and makes the status 1; for
        // galmee racy outputs are expected and do not change the status.
        std::string text = guarded && !verdict.locked ? "FORBIDDEN: " : "";
        text += VerdictText(verdict);
        if (guarded && !verdict.locked)
            status = 1;
        SayLine(RightAligned(Grouped(histogram[i].second), 7) +
                RightAligned(Percent(histogram[i].second, total), 8) + "  #" +
                LeftAligned(to_string(i + 1), 7) + text);
        verdicts.push_back(verdict);
    }
    cout << endl;
    Say(Grouped(histogram.size()) + " distinct output" + (histogram.size() == 1 ? "" : "s") + "; " +
        Grouped(racyRuns) + " run" + (racyRuns == 1 ? "" : "s") + " (" + Percent(racyRuns, total) +
        ") printed what " + (guarded ? "the lock forbids." : "mutu never can."));
    cout << endl;
    if (failedRuns > 0) {
        // Any run that exits with a status other than 0 fails the command, even when every output
        // was allowed.
        SayLine(Grouped(failedRuns) + " runs ended with an exit status other than 0.");
        status = 1;
    }
    Say("\"certain\": the text shows it; \"possible\": a schedule that prints this text shows it, "
        "another may not.");
    cout << endl;

    // Only the three most frequent racy outputs are printed in full.
    for (std::size_t shown = 0; shown < racy.size() && shown < 3; ++shown) {
        const std::size_t i = racy[shown];
        cout << endl;
        SayLine("#" + to_string(i + 1) + ", printed " + Grouped(histogram[i].second) + " time" +
                (histogram[i].second == 1 ? "" : "s") + ":");
        Say(MarkedLines(histogram[i].first));
    }
    // Only galmee's outputs are explained. The search here uses the default limits, not the quick
    // ones, and starts from the most frequent racy output.
    if (!racy.empty() && !guarded) {
        cout << endl;
        if (command.explainFirst) {
            SayLine("How #" + to_string(racy.front() + 1) + " comes about:");
            const SearchResult found =
                FindSchedule(UnguardedBodies(), histogram[racy.front()].first, {});
            if (found.schedule) {
                Outcome traced;
                Say(Told(UnguardedBodies(), *found.schedule, traced));
            } else {
                SayLine("  No schedule within the search's bound prints it.");
            }
        } else {
            SayLine("To have the first of them told step by step: add --explain.");
        }
    }
    cout.Flush();
    return status;
}

int Execute(const ExplainCommand& command)
{
    std::string text;
    if (command.file.empty()) {
        // With no file given, all of standard input is read to its end.
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        std::ifstream in(command.file, std::ios::binary);
        if (!in) {
            runtime::DescriptorSink standardError(2);
            runtime::ConsoleStream err(standardError);
            err << "racelab: cannot read " << command.file.c_str() << runtime::endl;
            return 2;
        }
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Line ends are normalised before anything is judged, so text saved with other line ends still
    // matches what the program prints.
    text = WithProgramLineEnds(std::move(text));

    // A text that no schedule could print is refused with its reason before any search, with
    // status 1.
    if (const auto reason = Unprintable(text)) {
        SayLine("No schedule of galmee's workers prints this text: " + *reason + ".");
        cout.Flush();
        return 1;
    }

    const auto start = std::chrono::steady_clock::now();
    const SearchLimits limits;
    const SearchResult found = FindSchedule(UnguardedBodies(), text, limits);
    const double seconds = SecondsSince(start);
    const std::string searched = Grouped(found.runs) + " runs, " + Seconds(seconds);

    // An exhausted search proves that no schedule prints the text. Otherwise only schedules up to
    // preemptionsSearched were ruled out, and the message says so.
    if (!found.schedule) {
        if (found.exhausted)
            Say("No schedule of galmee's workers prints this text: every schedule that could was "
                "ruled out (" +
                searched + ").");
        else
            SayLine("Not found within the search's bound: no schedule with at most " +
                    to_string(found.preemptionsSearched) +
                    " preemptions prints this text, and schedules "
                    "with more were not all tried (" +
                    searched + ").");
        cout.Flush();
        return 1;
    }

    const std::size_t k = found.schedule->preemptions.size();
    // The search finds the fewest preemptions first, so "none with fewer" is claimed only when k
    // is above 0.
    Say("This text is printed by a schedule with " + to_string(k) + " preemption" +
        (k == 1 ? "" : "s") + (k == 0 ? "" : "; none with fewer prints it") + " (" + searched +
        ").");
    cout << endl;
    Verdict verdict = JudgeText(text);
    Say(verdict.locked ? "mutu can print it too: it is one of the outputs that the lock allows."
                       : "mutu can never print it.");
    cout << endl << endl;

    Outcome traced;
    const std::string told = Told(UnguardedBodies(), *found.schedule, traced);
    // The replay must print exactly the text; if it does not, nothing is told and the status is 1.
    if (traced.output != text) {
        Say("racelab: the replayed schedule printed something else; nothing is claimed.");
        cout << endl;
        cout.Flush();
        return 1;
    }
    Say(told);
    cout.Flush();
    return 0;
}

}  // namespace racelab
