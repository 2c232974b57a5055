// racelab explore: every schedule of a program's workers with at most K
// preemptions, what they print and what goes wrong in them.

#include <algorithm>
#include <filesystem>
#include <unordered_set>
#include <vector>

#include "causes/words.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/picture_files.h"
#include "cli/report.h"
#include "console.h"
#include "launch/launch.h"
#include "search/explorer.h"
#include "search/fewest.h"
#include "tell/lock_table.h"
#include "tell/story.h"
#include "views/svg.h"

namespace racelab {

namespace {

// A bound's column label: k 0 reads "0" and k 2 reads "<= 2", because the column holds the UpTo
// counts for that bound.
std::string Bound(int k)
{
    return k == 0 ? "0" : "<= " + std::to_string(k);
}

// The stories told, each with the kinds it was the simplest schedule of.
using Stories = std::vector<std::pair<Told, std::vector<int>>>;

// What explore prints of one exploration, part by part.
class ExploreReport {
public:
    // Only references are kept, so everything passed in must outlive the report; Execute builds it
    // as a temporary and prints at once. guarded_ compares addresses, so the variant counts as the
    // reference only when it is the very object Reference() returns. deepest_ is the last bound
    // with a row: three entries in explored.schedules give bounds 0 to 2, and none gives -1, so
    // the tables print their headers only.
    ExploreReport(const ExploreCommand& command, const Lesson& lesson, const Variant& variant,
                  const ExploreOptions& options, const Explored& explored, double seconds)
        : command_(command), lesson_(lesson), variant_(variant), options_(options),
          explored_(explored), seconds_(seconds), guarded_(&variant == &lesson.Reference()),
          deepest_(static_cast<int>(explored.schedules.size()) - 1)
    {
    }

    // Prints the report and draws the pictures asked for; the exit status.
    int Print()
    {
        // The pictures are drawn from the stories TellSimplest returns, so drawing must come after
        // telling.
        Heading();
        Tables();
        const int status = Checks();
        const Stories told = TellSimplest();
        // A picture that cannot be written makes the status 2, whatever Checks found; otherwise
        // the status is the 0 or 1 from Checks.
        if (!command_.svgDirectory.empty() && !DrawPictures(told))
            return 2;
        runtime::cout.Flush();
        return status;
    }

private:
    void Heading() const
    {
        // The start-order phrase depends only on whether there are exactly two threads, and the
        // closing clause appears only when the exploration was complete.
        SayLine(lesson_.WorkersOf(variant_, true) + std::string(variant_.qualifier) + ": " +
                "every schedule with at most " +
                Counted(static_cast<std::uint64_t>(options_.maxPreemptions), "preemption",
                        "preemptions") +
                (lesson_.Threads().size() == 2 ? ", both start orders" : ", every start order") +
                (explored_.complete ? ", which is every schedule there is." : "."));
        SayLine("(" + std::string(lesson_.Words().steps) + ")");
        SayLine();
    }

    // The schedules and outputs for each bound, and the schedules that
    // show each kind of damage.
    void Tables() const
    {
        // Each column is as wide as its heading: "  preemptions" and "    schedules" are 13
        // characters and "   distinct outputs" is 19, the widths RightAligned uses below.
        SayLine("  preemptions    schedules   distinct outputs");
        for (int k = 0; k <= deepest_; ++k)
            SayLine(RightAligned(Bound(k), 13) +
                    RightAligned(Grouped(explored_.SchedulesUpTo(k)), 13) +
                    RightAligned(Grouped(explored_.OutputsUpTo(k)), 19));
        SayLine();
        // A label column 56 wide, then a column 12 wide for each bound; each cell counts the
        // schedules up to that bound that show the row's kind.
        std::string header = LeftAligned("  schedules that show", 56);
        for (int k = 0; k <= deepest_; ++k)
            header += RightAligned(Bound(k), 12);
        SayLine(header);
        // A kind's position in lesson_.Kinds() is the int DamagedUpTo takes for it.
        for (std::size_t damage = 0; damage < lesson_.Kinds().size(); ++damage) {
            std::string row = LeftAligned("  " + lesson_.Kinds()[damage].name, 56);
            for (int k = 0; k <= deepest_; ++k)
                row +=
                    RightAligned(Grouped(explored_.DamagedUpTo(static_cast<int>(damage), k)), 12);
            SayLine(row);
        }
        SayLine();
    }

    // That the lesson's invariant held, and, for the reference, that the
    // outputs are the ones it allows; 1 when either fails.
    int Checks() const
    {
        // status only ever goes from 0 to 1, so a lock check that passes cannot clear a broken
        // invariant.
        int status = 0;
        const LessonWords& words = lesson_.Words();
        if (explored_.invariantBroken == 0) {
            if (!words.invariant.empty())
                SayLine("  In every schedule " + std::string(words.invariant) + ".");
        } else {
            SayLine("  BROKEN: in " + Counted(explored_.invariantBroken, "schedule", "schedules") +
                    " " + std::string(words.broken) + "; the simplest: " +
                    Describe(*explored_.simplestBroken, lesson_.ThreadNames()) + ".");
            status = 1;
        }
        // There are three cases. The reference with a set of allowed outputs is checked against
        // it. The reference without one gets no line. Any other variant reports how many distinct
        // outputs fell in the reference's hashed set that Execute passed as options.counted.
        if (guarded_ && lesson_.ReferenceOutputs() != nullptr) {
            status = LockChecked(*lesson_.ReferenceOutputs()) ? status : 1;
        } else if (!guarded_) {
            SayLine("  " + Grouped(explored_.countedOutputs) + " of the " +
                    Grouped(explored_.distinctOutputs) + " distinct outputs are ones that " +
                    std::string(words.referenceAllows) + ".");
        }
        SayLine("  " + Seconds(seconds_) + " on " + Counted(options_.threads, "thread", "threads") +
                ", peak memory " + Mebibytes(PeakMemory()) + ".");
        return status;
    }

    // Whether the outputs are those the lock allows, said either way.
    bool LockChecked(const std::set<std::string>& allowed) const
    {
        const LockCheck check = CheckLock(explored_, allowed);
        SayLine("  The lock allows " + Grouped(allowed.size()) +
                " distinct outputs; the search reached " + Grouped(check.reached) +
                " of them and " + Counted(check.outside, "other", "others") + ".");
        if (!check.holds) {
            // Any output outside the set, or any damage, is reported as FORBIDDEN; with neither,
            // the failure is reported as allowed outputs never printed.
            SayLine(check.outside > 0 || explored_.Damaged()
                        ? "  FORBIDDEN: the lock does not keep the two blocks apart."
                        : "  MISSING: the whole space was searched, and some outputs that the lock "
                          "allows are never printed.");
            return false;
        }
        // Only a complete search shows that the printed outputs are exactly the allowed ones, so a
        // pass is worded by completeness.
        SayLine(explored_.complete
                    ? "  The whole space was searched: exactly the outputs that the lock allows "
                      "can be printed."
                    : "  The bound left schedules unvisited, so not every allowed output need be "
                      "reached.");
        return true;
    }

    // The simplest schedule of each kind, told once however many kinds it
    // is the simplest of.
    Stories TellSimplest() const
    {
        // Nothing is printed when no schedule shows damage, and the empty result leaves
        // DrawPictures nothing to write.
        Stories told;
        if (!explored_.Damaged())
            return told;
        SayLine();
        SayLine("The simplest schedule (fewest preemptions, then earliest) that shows each kind:");
        for (std::size_t kind = 0; kind < lesson_.Kinds().size(); ++kind) {
            // An empty optional means no explored schedule shows this kind, so the kind gets no
            // heading.
            const auto& schedule = explored_.simplest[kind];
            if (!schedule)
                continue;
            const int damage = static_cast<int>(kind);
            SayLine();
            SayLine("-- " + lesson_.Kind(damage).name);
            // A schedule already told for an earlier kind is not told again; this kind is added to
            // that entry instead. If kinds 0 and 2 share a schedule, told holds one entry with
            // kinds {0, 2}, and its text is printed under kind 0 only.
            const auto same = std::find_if(told.begin(), told.end(), [&](const auto& entry) {
                return entry.first.traced.schedule == *schedule;
            });
            if (same != told.end()) {
                SayLine("  The same schedule as for \"" + lesson_.Kind(same->second.front()).name +
                        "\".");
                same->second.push_back(damage);
                continue;
            }
            told.emplace_back(Story(lesson_, variant_, *schedule), std::vector<int>{damage});
            Say(told.back().first.text);
        }
        return told;
    }

    // A picture of each kind's simplest schedule; whether each was written
    // (a refusal says why not).
    bool DrawPictures(const Stories& told) const
    {
        // Pictures are per kind, not per story. An entry with kinds {0, 2} writes two files, each
        // named by its kind's picture field and titled with its kind's name, from the same traced
        // schedule.
        std::vector<std::string> written;
        for (const auto& [story, damages] : told) {
            for (const int damage : damages) {
                const std::string path = (std::filesystem::path(command_.svgDirectory) /
                                          (lesson_.Kind(damage).picture + ".svg"))
                                             .string();
                const std::string title = command_.program + ": the simplest schedule that shows " +
                    lesson_.Kind(damage).name;
                if (const auto failed = WriteFile(path,
                                                  Picture(lesson_, title, story.traced.schedule,
                                                          story.traced, story.causes))) {
                    // The flush puts the report before the refusal. Files written before the
                    // failure stay, and the rest are not attempted.
                    runtime::cout.Flush();
                    Refuse(*failed);
                    return false;
                }
                written.push_back(path);
            }
        }
        SayLine();
        if (written.empty())
            SayLine("No schedule shows any kind of damage, so there is no picture to draw.");
        else
            SayLine("Pictures of these schedules: " + Joined(written, ", ") + ".");
        return true;
    }

    // These refer to the caller's objects for the whole life of the report.
    const ExploreCommand& command_;
    const Lesson& lesson_;
    const Variant& variant_;
    const ExploreOptions& options_;
    const Explored& explored_;
    const double seconds_;
    const bool guarded_;
    const int deepest_;
};

}  // namespace

// A variant the lesson does not have is refused before any work, and the exit status is the one
// ExploreReport::Print returns.
int Execute(const ExploreCommand& command)
{
    const ProgramOf program = FindProgram(command.program);
    const Variant* variant = VariantFor(program, command.variant);
    if (variant == nullptr)
        return Refuse(program.lesson->NotAVariant(command.variant));
    const Lesson& lesson = *program.lesson;
    // The directory is checked before the search, so an unwritable one is refused at once rather
    // than after a long exploration.
    if (!command.svgDirectory.empty())
        if (const auto unwritable = CannotWriteInto(command.svgDirectory))
            return Refuse(*unwritable);
    const bool guarded = variant == &lesson.Reference();
    ExploreOptions options;
    options.maxPreemptions = command.maxPreemptions.value_or(variant->preemptions);
    options.keepOutputs = guarded;
    // Bounds 0 and 1 run on one thread; from 2 up, on as many threads as Cores() gives.
    options.threads = options.maxPreemptions >= 2 ? Cores() : 1;
    // Every other variant is measured against the reference's outputs by
    // their hashes.
    std::unordered_set<TextHash, TextHashHasher> allowed;
    // allowed lives until Execute returns, so the pointer in options.counted stays valid through
    // the exploration.
    if (!guarded) {
        for (const std::string& output : ReferencePrints(lesson))
            allowed.insert(HashText(output));
        options.counted = &allowed;
    }

    const auto start = std::chrono::steady_clock::now();
    Explored explored;
    // With no K given and a lesson that visits every schedule, the bound grows until every
    // schedule is visited. The bound it reached replaces the default, so the heading reports it.
    if (!command.maxPreemptions && lesson.ExploresEverySchedule()) {
        // A small program: as many preemptions as it takes to visit every
        // schedule there is.
        Grown grown = ExploreGrowing(lesson.SetupOf(*variant), options, kUntilEverySchedule);
        options.maxPreemptions = grown.maxPreemptions;
        explored = std::move(grown.explored);
    } else {
        explored = Explore(lesson.SetupOf(*variant), options);
    }
    // The seconds cover the exploration only, not the printing.
    return ExploreReport(command, lesson, *variant, options, explored, SecondsSince(start)).Print();
}

CommandLine ExploreCommandLine()
{
    // Both lambdas share it: the first binds CLI11's options to its fields, and the second reads
    // them after parsing.
    auto explore = std::make_shared<ExploreCommand>();
    static const char* const kUsage =
        "explore [PROGRAM] [--variant NAME] [--preemptions K] [--svg DIR]";
    return {
        "explore",
        kUsage,
        "",
        "",
        {},
        [explore](CLI::App& app) {
            app.description(
                "Visits every schedule of the threads of a program of the suite (galmee when "
                "not given) with at most K preemptions, every start order, and prints the "
                "schedules, the distinct outputs and the kinds of damage, each decided from what "
                "happened in the run; then tells the simplest schedule of each kind step by "
                "step, with its causes. The array's programs have too many schedules to visit "
                "them all (K is 2 when not given, 3 for mutu, which reaches all of mutu's); the "
                "other lessons' programs are small, and explore visits every schedule there is.");
            app.add_option("program", explore->program,
                           "a program of the suite (racelab lessons): " + ProgramNames())
                ->check(Program());
            AddVariantOption(app, explore->variant);
            app.add_option("--preemptions", explore->maxPreemptions,
                           "K, 0 to " + std::to_string(kMostPreemptions) +
                               ": for the array at most 3, for the others every schedule when "
                               "not given")
                ->check(Number("K", 0, kMostPreemptions))
                ->type_name("K");
            app.add_option("--svg", explore->svgDirectory,
                           "draws the simplest schedule of each kind of damage into DIR, a "
                           "picture each (DIR/lost-value.svg, ...); DIR is made when missing")
                ->type_name("DIR");
        },
        [explore] {
            int status = 0;
            // When nothing is chosen, ChooseVariant has already set status, which is returned as
            // it stands.
            const auto chosen =
                ChooseVariant(explore->program, explore->variant, "explore", kUsage, status);
            if (!chosen)
                return status;
            // K 4 is refused for a program whose lesson does not visit every schedule, since there
            // the limit is 3. A missing K passes through value_or(0).
            const int most = chosen->program.lesson->ExploresEverySchedule() ? kMostPreemptions : 3;
            if (explore->maxPreemptions.value_or(0) > most)
                return UsageError("K is a number from 0 to 3 for " + explore->program +
                                      ", whose schedules with more preemptions are too many to "
                                      "visit",
                                  "explore", kUsage);
            return Execute(*explore);
        }};
}

}  // namespace racelab
