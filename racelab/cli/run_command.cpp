// racelab run: the real program run many times, its outputs counted and
// judged, and what the runs showed set beside what can happen.

#include <algorithm>
#include <array>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/report.h"
#include "console.h"
#include "deadline.h"
#include "search/explorer.h"
#include "search/fewest.h"
#include "tell/story.h"
#include "thread.h"

namespace racelab {

namespace {

// The rows of the histogram shown one by one; the rest share one row.
constexpr std::size_t kRows = 10;

// Shared by every RunnerThread. captured and errors are sized to the run count before any thread
// starts, and each index is written only by the thread that claimed it from next, so no two
// threads touch the same slot. done only counts finished runs for the progress bar.
struct RunResults {
    std::vector<Captured> captured;
    std::vector<std::string> errors;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
};

// Runs the program, again and again, until the runs are used up.
class RunnerThread : public Filox {
public:
    // The path and capture are copied, but results is held by reference and must outlive the
    // thread; RunAll waits for every runner before it returns.
    RunnerThread(const std::string& program, Capture capture, RunResults& results)
        : program_(program), capture_(capture), results_(results)
    {
    }

private:
    std::uint32_t Run() override
    {
        // Each pass claims the next index with an atomic post-increment, so every index below the
        // run count is taken exactly once. With 3 runs and 2 threads, claims 0, 1 and 2 go to
        // whichever thread asks first, and claims 3 and 4 end both loops.
        for (std::size_t i = results_.next++; i < results_.captured.size(); i = results_.next++) {
            try {
                results_.captured[i] = RunCaptured(program_, capture_);
            } catch (const std::exception& error) {
                // A run that throws leaves its Captured default and keeps the reason instead;
                // RunAll then refuses the whole command on the first such reason.
                results_.errors[i] = error.what();
            }
            // Counted whether the run succeeded or threw, so the bar still reaches the total.
            ++results_.done;
        }
        return 0;
    }

    std::string program_;
    Capture capture_;
    RunResults& results_;
};

// Redraws the bar in place: the leading carriage return goes back to the start of the line without
// a line end, so each call overwrites the last.
void DrawProgress(runtime::ConsoleStream& err, std::size_t done, std::size_t total)
{
    constexpr std::size_t kWidth = 40;
    // Scaled by integer division: 37 of 100 runs fill 37*40/100 = 14 cells. A total of zero draws
    // a full bar instead of dividing by zero.
    const std::size_t filled = total == 0 ? kWidth : done * kWidth / total;
    std::string bar = "\r[";
    bar.append(filled, '#');
    bar.append(kWidth - filled, '.');
    bar += "] " + std::to_string(done) + "/" + std::to_string(total);
    err << bar.c_str();
}

// One distinct output, how many runs printed it, and the verdict that Judge later gives it.
struct Entry {
    std::string output;
    std::uint64_t runs = 0;
    Verdict verdict;
};

// What a program's runs are judged by: its lesson and its variant.
struct Judged {
    // References, so a Judged must not outlive the lesson and variant it was built from.
    const Lesson& lesson;
    const Variant& variant;
    bool guarded;  // the lesson's reference program
};

// Adds what a schedule that prints the output shows, beyond what its text
// shows for certain, as possible.
void AddFromSchedule(const Judged& judged, Entry& entry)
{
    // Searches for a schedule that prints exactly this output; without one, the verdict keeps only
    // what the text shows.
    const TextSearchResult found = judged.lesson.FindSchedule(judged.variant, entry.output);
    if (!found.schedule)
        return;
    // Replaying the found schedule on the variant's setup reveals damage that the text cannot.
    // Each kind it finds is added as possible, not certain, since another schedule may print the
    // same text without it.
    Execution execution(judged.lesson.SetupOf(judged.variant));
    Outcome outcome;
    execution.Run(*found.schedule, {}, outcome);
    for (std::size_t damage = 0; damage < judged.lesson.Kinds().size(); ++damage)
        if (outcome.damage.Has(damage))
            entry.verdict.Add(false, damage, "a schedule that prints it shows it");
}

// Heads an output with its 1-based histogram number and its run count, then adds the lesson's
// marked rendering of its lines.
std::string Marked(const Judged& judged, const Entry& entry, std::size_t number)
{
    std::string text(1, '#');
    text += std::to_string(number) + ", printed " + Counted(entry.runs, "time", "times") + ":\n";
    return text + judged.lesson.MarkedLines(entry.output);
}

// What the runs printed: each distinct output with its runs, most frequent
// first.
struct Runs {
    std::vector<Entry> entries;
    // Set to the requested run count, so every share is of all runs, failed and cut-off ones
    // included.
    std::uint64_t total = 0;
    std::uint64_t failed = 0;  // runs with an exit status other than 0, 4 or a cut-off's
    std::uint64_t stuck = 0;   // runs whose program ended its stuck threads itself
    std::uint64_t cutOff = 0;  // runs that did not end in time, and were ended
    double seconds = 0;
};

// Runs the program the command asks for, `command.jobs` at a time, with a
// progress bar on a terminal; the reason when a run could not be started.
std::variant<Runs, std::string> RunAll(const RunCommand& command, const std::string& path,
                                       Capture capture)
{
    // Both vectors are sized up front, so threads write by index and no shared vector is ever
    // resized.
    RunResults results;
    results.captured.resize(static_cast<std::size_t>(command.runs));
    results.errors.resize(static_cast<std::size_t>(command.runs));
    std::vector<std::unique_ptr<RunnerThread>> runners;
    // Timed from before the first thread starts until every runner has been waited for, so the
    // rate includes thread start-up.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < command.jobs; ++i) {
        runners.push_back(std::make_unique<RunnerThread>(path, capture, results));
        runners.back()->Start();
    }
    runtime::ConsoleStream& err = StandardError();
    // The bar is drawn only when standard error is a terminal, so a redirected error stream gets
    // no carriage-return redraws.
    const bool drawing = StandardErrorIsTerminal();
    for (auto& runner : runners) {
        // Waits on each runner in turn and redraws whenever a wait times out. A later runner that
        // has already ended by its turn is passed at once.
        while (runner->WaitForExit(100) == Filox::kWaitTimedOut) {
            if (drawing)
                DrawProgress(err, results.done, results.captured.size());
        }
    }
    Runs runs;
    // Read before the final redraw, so drawing is not counted in the time.
    runs.seconds = SecondsSince(start);
    if (drawing) {
        DrawProgress(err, results.done, results.captured.size());
        err << runtime::endl;
    }
    // The first failed run, in index order, ends the whole command, and no partial histogram is
    // printed.
    for (const std::string& error : results.errors)
        if (!error.empty())
            return error;

    // An ordered map groups identical outputs, and iterating it yields them in text order, which
    // the stable sort below keeps among equal counts.
    std::map<std::string, std::uint64_t> counts;
    for (const Captured& run : results.captured) {
        // Each run is classed once. A cut-off run counts as cut off whatever its status, and
        // status 0 counts nowhere.
        ++counts[run.output];
        if (run.cutOff)
            ++runs.cutOff;
        else if (run.exitStatus == kWorkersStuck)
            ++runs.stuck;
        else if (run.exitStatus != 0)
            ++runs.failed;
    }
    // One entry per distinct output.
    runs.entries.reserve(counts.size());
    for (auto& [output, times] : counts)
        runs.entries.push_back({output, times, {}});
    // Descending by run count: counts A:5, B:9 and C:5 give B, A, C, so numbering is steady across
    // equal counts.
    std::stable_sort(runs.entries.begin(), runs.entries.end(),
                     [](const Entry& a, const Entry& b) { return a.runs > b.runs; });
    runs.total = static_cast<std::uint64_t>(command.runs);
    return runs;
}

// Saves each distinct output as DIR/I.txt; why it could not, or nothing.
std::optional<std::string> Keep(const std::string& directory, const std::vector<Entry>& entries)
{
    // The error_code overload reports instead of throwing; a directory that could not be made
    // shows up as the first file that cannot be written.
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // File names are 1-based to match the histogram: entry 0 becomes 1.txt.
        const auto file = std::filesystem::path(directory) / (std::to_string(i + 1) + ".txt");
        // Binary mode writes the captured bytes as they are, CR LF included, and trunc replaces
        // any older file of the same name.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << entries[i].output;
        // Closing before the check lets a failed flush show in the stream state as well.
        out.close();
        if (!out)
            return "cannot write " + file.string();
    }
    return std::nullopt;
}

// Judges each output by its text, and those the lock forbids by a schedule
// too; the runs that printed what the lock forbids.
std::uint64_t Judge(std::vector<Entry>& entries, const Judged& judged)
{
    std::uint64_t racyRuns = 0;
    for (Entry& entry : entries) {
        // Every output gets the lesson's text verdict, and runs whose verdict is not locked count
        // as racy.
        entry.verdict = judged.lesson.Judge(entry.output);
        if (!entry.verdict.locked) {
            racyRuns += entry.runs;
            // Only well-formed outputs, and only outside the reference program, are replayed for
            // more damage.
            if (entry.verdict.wellFormed && !judged.guarded)
                AddFromSchedule(judged, entry);
        }
    }
    return racyRuns;
}

// The histogram: a row for each of the most frequent outputs with its
// verdict, one for the rest; 1 when the lock's program printed what the
// lock forbids.
int PrintHistogram(const std::vector<Entry>& entries, std::uint64_t total, const Judged& judged)
{
    const bool guarded = judged.guarded;
    // The header widths line up with the columns of the rows below.
    SayLine("   runs   share  output  verdict");
    int status = 0;
    std::uint64_t restRuns = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        // Every entry is checked, not only the shown rows, so a forbidden output among the rarest
        // still sets the exit status to 1.
        if (guarded && !entry.verdict.locked)
            status = 1;
        // Past the first ten rows, runs are only summed into one closing row.
        if (i >= kRows) {
            restRuns += entry.runs;
            continue;
        }
        // Columns: grouped runs right-aligned in 7, the share of all runs in 8, then the 1-based
        // number padded to 6 and the verdict.
        SayLine(RightAligned(Grouped(entry.runs), 7) + RightAligned(Percent(entry.runs, total), 8) +
                "  #" + LeftAligned(std::to_string(i + 1), 6) +
                (guarded && !entry.verdict.locked ? "FORBIDDEN: " : "") +
                VerdictText(judged.lesson, entry.verdict));
    }
    // The closing row names the range it covers: 14 outputs give "#11 to #14".
    if (entries.size() > kRows)
        SayLine(RightAligned(Grouped(restRuns), 7) + RightAligned(Percent(restRuns, total), 8) +
                "  #" + std::to_string(kRows + 1) + " to #" + std::to_string(entries.size()) +
                ", once each or rarely; --show N prints one");
    return status;
}

// What was run, how, and how fast; why through a pipe when no terminal
// could be had.
void PrintHeading(const RunCommand& command, const std::string& path, Capture capture,
                  const Runs& runs, const std::optional<std::string>& terminalMissing)
{
    // The rate divides by at least 1e-9 seconds, so a near-instant batch gives a large figure
    // instead of dividing by zero; 1000 runs in 2.5 seconds give 400.
    SayLine(command.program + " (" + path + "), " + Counted(runs.total, "run", "runs") +
            (command.jobs == 1 ? " one at a time"
                               : ", " + std::to_string(command.jobs) + " at a time,") +
            " with standard output " + CaptureName(capture) + ": " + Seconds(runs.seconds) + ", " +
            Grouped(static_cast<std::uint64_t>(static_cast<double>(runs.total) /
                                               std::max(runs.seconds, 1e-9))) +
            " runs a second.");
    // Shown only when a terminal was asked for but none could be had, with Execute's reason
    // appended.
    if (terminalMissing)
        SayLine("A pipe hides most of the race: the output gathers in a buffer, and each worker "
                "gets far before the other starts. " +
                *terminalMissing);
    SayLine();
}

// The lines under the histogram: how many outputs and racy runs, the runs
// that failed, where the outputs were kept, and what the verdicts mean.
// Whether some run ended with an exit status other than 0 and the stuck
// status, or was cut off.
bool PrintSummary(const RunCommand& command, const Runs& runs, std::uint64_t racyRuns,
                  const Judged& judged)
{
    const bool guarded = judged.guarded;
    const std::size_t outputs = runs.entries.size();
    SayLine();
    // The racy share is of all runs. For the reference program the sentence names what the lock
    // forbids; for the others it says the reference program never prints it.
    SayLine(Counted(outputs, "distinct output", "distinct outputs") + "; " +
            Counted(racyRuns, "run", "runs") + " (" + Percent(racyRuns, runs.total) +
            ") printed what " +
            (guarded ? std::string(judged.lesson.Words().referenceForbids) + "."
                     : std::string(judged.lesson.Reference().program) + " never can."));
    // Runs ending with kWorkersStuck are reported apart from failures and do not raise the exit
    // status.
    if (runs.stuck > 0)
        SayLine(Counted(runs.stuck, "run", "runs") + " (" + Percent(runs.stuck, runs.total) +
                ") did not end by themselves: the threads waited for each other, and the "
                "program ended them after a second (exit status " +
                std::to_string(kWorkersStuck) + ").");
    if (runs.cutOff > 0)
        SayLine(Counted(runs.cutOff, "run", "runs") + " (" + Percent(runs.cutOff, runs.total) +
                ") had not ended after " + std::to_string(kRunLimitMs / 1000) +
                " seconds, and racelab ended them: their outputs are what they had printed.");
    if (runs.failed > 0)
        SayLine(Counted(runs.failed, "run", "runs") +
                " ended with an exit status other than 0 and " + std::to_string(kWorkersStuck) +
                ".");
    // Names the first and last saved files, following Keep's 1-based numbering: 7 outputs kept in
    // out give out/1.txt to out/7.txt.
    if (!command.keep.empty())
        SayLine(
            "The outputs are saved as " + (std::filesystem::path(command.keep) / "1.txt").string() +
            " to " +
            (std::filesystem::path(command.keep) / (std::to_string(outputs) + ".txt")).string() +
            ", numbered as in the histogram.");
    SayLine(
        "\"certain\": the text shows it; \"possible\": a schedule that prints the text shows "
        "it, or the text hints at it, but another schedule may print the same text without it.");
    // Only failed and cut-off runs make this true; stuck runs do not.
    return runs.failed + runs.cutOff > 0;
}

// The outputs themselves: the one asked for, or the most frequent of all and
// the most frequent racy ones.
void ShowOutputs(const std::vector<Entry>& entries, int show, const Judged& judged)
{
    const bool guarded = judged.guarded;
    std::vector<std::size_t> shown;
    // --show is 1-based and was already checked in Execute against the number of entries, so show
    // - 1 indexes a real entry.
    if (show > 0) {
        shown.push_back(static_cast<std::size_t>(show) - 1);
    } else {
        // Otherwise the most frequent output is shown, then up to three more in frequency order.
        // For the unguarded program those are racy ones only; for the reference program any output
        // is taken until four are chosen.
        shown.push_back(0);
        for (std::size_t i = 1; i < entries.size() && shown.size() < 4; ++i)
            if (!entries[i].verdict.locked || guarded)
                shown.push_back(i);
    }
    for (const std::size_t i : shown) {
        SayLine();
        Say(Marked(judged, entries[i], i + 1));
    }
}

// Output #number, marked, and the schedule behind it.
void ExplainOutput(const std::vector<Entry>& entries, int number, const Judged& judged)
{
    // --explain is 1-based and already bounded by Execute's check against the number of entries.
    const auto i = static_cast<std::size_t>(number) - 1;
    SayLine();
    Say(Marked(judged, entries[i], i + 1));
    SayLine();
    const TextSearchResult found = judged.lesson.FindSchedule(judged.variant, entries[i].output);
    // fewestProven tells whether no schedule with fewer preemptions prints it, or only that none
    // with fewer was found.
    if (found.schedule) {
        SayLine("How #" + std::to_string(i + 1) + " comes about, with " +
                Counted(found.schedule->Preemptions(), "preemption", "preemptions") +
                (found.fewestProven ? ", the fewest that print it:" : ", the fewest found:"));
        // Story replays the schedule with tracing and narrates it.
        Say(Story(judged.lesson, judged.variant, *found.schedule).text);
    } else {
        // impossible tells a proof that no schedule prints it apart from a search that hit its
        // bound first.
        SayLine(found.impossible
                    ? "No schedule of the workers prints #" + std::to_string(i + 1) + "."
                    : "No schedule within the search's bound prints #" + std::to_string(i + 1) +
                        ".");
    }
}

// What the runs showed beside what can happen: the fewest preemptions with
// which some schedule shows each kind.
void SeenBesidePossible(const std::vector<Entry>& entries, const Judged& judged)
{
    const Lesson& lesson = judged.lesson;
    const bool guarded = judged.guarded;
    const std::string reference(lesson.Reference().program);
    // With the lock none shows in any schedule, as explore of the
    // reference shows; the table needs no more than a single preemption to
    // say so. A small program's schedules are all visited.
    const Setup setup = lesson.SetupOf(judged.variant);
    ExploreOptions options;
    options.maxPreemptions = 1;
    // Lessons that explore every schedule are grown until every schedule is visited; the others
    // get a single Explore at one preemption.
    const Explored explored = lesson.ExploresEverySchedule()
        ? ExploreGrowing(setup, options, kUntilEverySchedule).explored
        : Explore(setup, options);
    SayLine();
    SayLine("Seen in these runs, and what can happen:");
    SayLine(LeftAligned("  kind of damage", 56) + "certain  possible  fewest preemptions");
    std::vector<std::string> neverSeen;
    for (std::size_t kind = 0; kind < lesson.Kinds().size(); ++kind) {
        // The kind is passed as an int to Has, Fewest and Kind.
        const int damage = static_cast<int>(kind);
        std::uint64_t certain = 0;
        std::uint64_t possible = 0;
        for (const Entry& entry : entries) {
            // Sums runs, not outputs: an output printed 40 times adds 40.
            certain += entry.verdict.certain.Has(damage) ? entry.runs : 0;
            possible += entry.verdict.possible.Has(damage) ? entry.runs : 0;
        }
        // A negative fewest means no explored schedule showed this kind. It prints as "never" for
        // the reference program and as a dash otherwise.
        const int fewest = explored.Fewest(damage);
        const std::string& name = lesson.Kind(damage).name;
        SayLine(LeftAligned("  " + name, 56) + RightAligned(Grouped(certain), 7) +
                RightAligned(Grouped(possible), 10) +
                RightAligned(fewest < 0 ? (guarded ? "never" : "-") : std::to_string(fewest), 20));
        // Kinds that some schedule can show but no run here showed, certain or possible, are
        // gathered for the closing sentence.
        if (certain + possible == 0 && fewest >= 0)
            neverSeen.push_back(name);
    }
    // For the reference program the closing sentence says none shows, and the list of unseen kinds
    // is used only for the unguarded one.
    if (guarded) {
        SayLine(std::string(lesson.Words().noneShows) + ": racelab explore " + reference +
                " visits every one.");
    } else if (!neverSeen.empty()) {
        std::string kinds;
        for (std::size_t i = 0; i < neverSeen.size(); ++i)
            kinds += (i == 0 ? "" : i + 1 == neverSeen.size() ? "; or " : "; ") + neverSeen[i];
        SayLine("No run here showed " + kinds + ". Yet a schedule with a single preemption shows " +
                (neverSeen.size() == 1 ? "it" : "each") +
                ": a race that no test run shows is still there, and " +
                std::string(lesson.Words().rulesOut) + " (racelab explore " + reference + ").");
    }
}

}  // namespace

int Execute(const RunCommand& command)
{
    // The name got here only after the Program() check on the command line accepted it.
    const ProgramOf program = FindProgram(command.program);
    // guarded is true exactly when the named variant is the lesson's reference.
    const Judged judged{*program.lesson, *program.variant,
                        program.variant == &program.lesson->Reference()};
    // --program replaces the program found beside racelab, but judging still follows the named
    // program's rules.
    const std::string path =
        command.programPath.empty() ? ProgramBeside(command.program) : command.programPath;
    Capture capture = command.capture;
    // When a terminal cannot be had, capture falls back to a pipe and the reason is kept for the
    // heading's warning.
    const std::optional<std::string> terminalMissing =
        capture == Capture::Terminal ? TerminalMissing() : std::nullopt;
    if (terminalMissing)
        capture = Capture::Pipe;

    auto ran = RunAll(command, path, capture);
    if (const auto* error = std::get_if<std::string>(&ran))
        return Refuse(*error);
    Runs& runs = std::get<Runs>(ran);
    std::vector<Entry>& entries = runs.entries;
    // Both numbers are checked before anything is printed or kept, so an out-of-range --show or
    // --explain refuses with status 2 and no report; 3 outputs and --explain 5 say there is no #5.
    if (command.show > static_cast<int>(entries.size()) ||
        command.explain > static_cast<int>(entries.size()))
        return Refuse(
            "the runs printed " + Counted(entries.size(), "distinct output", "distinct outputs") +
            ", so there is no #" + std::to_string(std::max(command.show, command.explain)));
    // Outputs are saved before judging, numbered in the sorted order that the histogram uses.
    if (!command.keep.empty())
        if (const auto unwritable = Keep(command.keep, entries))
            return Refuse(*unwritable);
    // Must come before the printing below, which reads every entry's verdict.
    const std::uint64_t racyRuns = Judge(entries, judged);

    PrintHeading(command, path, capture, runs, terminalMissing);
    // The status becomes 1 when the reference program printed a forbidden output, or when some run
    // failed or was cut off.
    int status = PrintHistogram(entries, runs.total, judged);
    if (PrintSummary(command, runs, racyRuns, judged))
        status = 1;

    // Outputs are shown unless only --explain was given; with both options, the --show output and
    // the explained one are both printed.
    if (command.explain == 0 || command.show > 0)
        ShowOutputs(entries, command.show, judged);
    if (command.explain > 0)
        ExplainOutput(entries, command.explain, judged);
    SeenBesidePossible(entries, judged);
    // Flushed so the whole report is written before the status is returned.
    runtime::cout.Flush();
    return status;
}

// Builds the run command's parser. The options store into a shared Line, and the action that runs
// after parsing turns its flags into a capture and executes the command.
CommandLine RunCommandLine()
{
    // The command, and the flags that choose its capture.
    struct Line {
        RunCommand command;
        bool pipe = false;
        bool file = false;
    };
    // Shared by both lambdas, so the values the parser stores are still there when the action
    // reads them.
    auto line = std::make_shared<Line>();
    return {
        "run",
        "run PROGRAM [N] [--jobs J] [--pipe|--file] [--program PATH] [--show I] "
        "[--explain I] [--keep DIR]",
        "program",
        "run needs the program to run: " + ProgramNames(),
        {{"--pipe", "--file"}},
        [line](CLI::App& app) {
            app.description(
                "Runs the real program N times (1000 when not given), one at a time, with its "
                "standard output a pseudo-terminal (on Windows a console), and prints the ten "
                "most frequent outputs with their verdicts, the most frequent ones marked, and a "
                "table of what the runs showed beside the fewest preemptions with which a "
                "schedule shows it. For mutu an output that the lock forbids is FORBIDDEN, and "
                "the exit status is 1. A run whose threads wait for each other for ever is "
                "ended by the program itself after a second (exit status 4), or else cut off "
                "after ten seconds, and counted.");
            // Program() rejects unknown names before Execute runs.
            app.add_option("program", line->command.program,
                           "which to run, and by whose rules to judge it: " + ProgramNames())
                ->check(Program());
            // Left at RunCommand's default when not given; the check keeps it in 1 to 1,000,000.
            app.add_option("N", line->command.runs, "the number of runs, 1 to 1,000,000")
                ->check(Number("N", 1, 1000000))
                ->type_name("");
            app.add_option("--jobs", line->command.jobs,
                           "J runs at a time, 1 to 64 (1 when not given)")
                ->check(Number("J", 1, 64))
                ->type_name("J");
            app.add_flag("--pipe", line->pipe, "standard output a pipe");
            app.add_flag("--file", line->file, "standard output a file");
            app.add_option("--program", line->command.programPath,
                           "run the program at PATH instead of the one beside racelab, judged "
                           "by the rules of the program named")
                ->type_name("PATH");
            // These checks bound --show and --explain only by 1,000,000; Execute checks them
            // against the outputs actually printed.
            app.add_option("--show", line->command.show, "print output #I of the histogram, marked")
                ->check(Number("I", 1, 1000000))
                ->type_name("I");
            app.add_option("--explain", line->command.explain,
                           "find and tell the schedule behind output #I")
                ->check(Number("I", 1, 1000000))
                ->type_name("I");
            app.add_option("--keep", line->command.keep,
                           "save each distinct output into DIR, #I as I.txt, for explain")
                ->type_name("DIR");
        },
        [line] {
            // pipe is checked first, then file; with neither set, the capture is a terminal.
            line->command.capture = line->pipe ? Capture::Pipe
                : line->file                   ? Capture::File
                                               : Capture::Terminal;
            return Execute(line->command);
        }};
}

}  // namespace racelab
