// racelab explore: every schedule of a program's workers with at most K
// preemptions, what they print and what goes wrong in them.

#include <algorithm>
#include <filesystem>
#include <unordered_set>
#include <vector>

#include "array_steps.h"
#include "causes/words.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/picture_files.h"
#include "cli/report.h"
#include "console.h"
#include "execution/bodies.h"
#include "execution/placements.h"
#include "launch/launch.h"
#include "search/explorer.h"
#include "search/locked_outputs.h"
#include "tell/story.h"
#include "views/svg.h"

namespace racelab {

namespace {

std::string Bound(int k)
{
    return k == 0 ? "0" : "<= " + std::to_string(k);
}

// How often the multiply worker may have doubled a value: "0 to 100 times".
std::string Doublings()
{
    return "0 to " + std::to_string(kDoublings) + " times";
}

// The stories told, each with the kinds it was the simplest schedule of.
using Stories = std::vector<std::pair<Told, std::vector<Damage>>>;

// What explore prints of one exploration, part by part.
class ExploreReport {
public:
    ExploreReport(const ExploreCommand& command, const Placement& placement,
                  const ExploreOptions& options, const Explored& explored, double seconds)
        : command_(command), placement_(placement), options_(options), explored_(explored),
          seconds_(seconds), guarded_(placement.name == "whole"),
          deepest_(static_cast<int>(explored.schedules.size()) - 1)
    {
    }

    // Prints the report and draws the pictures asked for; the exit status.
    int Print()
    {
        Heading();
        Tables();
        const int status = Checks();
        const Stories told = TellSimplest();
        if (!command_.svgDirectory.empty() && !DrawPictures(told))
            return 2;
        runtime::cout.Flush();
        return status;
    }

private:
    bool Damaged() const
    {
        return std::any_of(explored_.simplest.begin(), explored_.simplest.end(),
                           [](const auto& schedule) { return schedule.has_value(); });
    }

    void Heading() const
    {
        SayLine(WorkersOf(placement_, true) +
                (placement_.name == "none" ? ", without the lock: "
                     : guarded_            ? ", with the lock: "
                                           : ": ") +
                "every schedule with at most " +
                Counted(static_cast<std::uint64_t>(options_.maxPreemptions), "preemption",
                        "preemptions") +
                ", both start orders" +
                (explored_.complete ? ", which is every schedule there is." : "."));
        SayLine("(A step is one element read, one element write or one insertion into the "
                "stream; a preemption switches to the other worker while the running one could "
                "go on.)");
        SayLine();
    }

    // The schedules and outputs for each bound, and the schedules that
    // show each kind of damage.
    void Tables() const
    {
        SayLine("  preemptions    schedules   distinct outputs");
        for (int k = 0; k <= deepest_; ++k)
            SayLine(RightAligned(Bound(k), 13) +
                    RightAligned(Grouped(explored_.SchedulesUpTo(k)), 13) +
                    RightAligned(Grouped(explored_.OutputsUpTo(k)), 19));
        SayLine();
        std::string header = LeftAligned("  schedules that show", 56);
        for (int k = 0; k <= deepest_; ++k)
            header += RightAligned(Bound(k), 12);
        SayLine(header);
        for (const Damage damage : kAllDamage) {
            std::string row = LeftAligned("  " + DamageText(damage), 56);
            for (int k = 0; k <= deepest_; ++k)
                row += RightAligned(Grouped(explored_.DamagedUpTo(damage, k)), 12);
            SayLine(row);
        }
        SayLine();
    }

    // That every value was one the workers can make, and, with the lock,
    // that the outputs are the ones it allows; 1 when either fails.
    int Checks() const
    {
        int status = 0;
        if (explored_.invariantBroken == 0) {
            SayLine("  In every schedule every element written and every value printed was an "
                    "initial value doubled " +
                    Doublings() + ", modulo 2^32.");
        } else {
            SayLine("  BROKEN: in " + Counted(explored_.invariantBroken, "schedule", "schedules") +
                    " a value was written that is no initial value doubled " + Doublings() +
                    "; the simplest: " + Describe(*explored_.simplestBroken) + ".");
            status = 1;
        }
        if (guarded_) {
            status = LockChecked() ? status : 1;
        } else {
            SayLine("  " + Grouped(explored_.countedOutputs) + " of the " +
                    Grouped(explored_.distinctOutputs) +
                    " distinct outputs are ones that mutu's lock allows.");
        }
        SayLine("  " + Seconds(seconds_) + " on " + Counted(options_.threads, "thread", "threads") +
                ", peak memory " + Mebibytes(PeakMemory()) + ".");
        return status;
    }

    // Whether the outputs are those the lock allows, said either way.
    bool LockChecked() const
    {
        const LockCheck check = CheckLock(explored_);
        SayLine("  The lock allows " + Grouped(LockedOutputs().size()) +
                " distinct outputs; the search reached " + Grouped(check.reached) +
                " of them and " + Counted(check.outside, "other", "others") + ".");
        if (!check.holds) {
            SayLine(check.outside > 0 || Damaged()
                        ? "  FORBIDDEN: the lock does not keep the two blocks apart."
                        : "  MISSING: the whole space was searched, and some outputs that the lock "
                          "allows are never printed.");
            return false;
        }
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
        Stories told;
        if (!Damaged())
            return told;
        SayLine();
        SayLine("The simplest schedule (fewest preemptions, then earliest) that shows each kind:");
        for (const Damage damage : kAllDamage) {
            const auto& schedule = explored_.simplest[static_cast<std::size_t>(damage)];
            if (!schedule)
                continue;
            SayLine();
            SayLine("-- " + DamageText(damage));
            const auto same = std::find_if(told.begin(), told.end(), [&](const auto& entry) {
                return entry.first.traced.schedule == *schedule;
            });
            if (same != told.end()) {
                SayLine("  The same schedule as for \"" + DamageText(same->second.front()) + "\".");
                same->second.push_back(damage);
                continue;
            }
            told.emplace_back(Story(placement_.bodies, *schedule), std::vector<Damage>{damage});
            Say(told.back().first.text);
        }
        return told;
    }

    // A picture of each kind's simplest schedule; whether each was written
    // (a refusal says why not).
    bool DrawPictures(const Stories& told) const
    {
        std::vector<std::string> written;
        for (const auto& [story, damages] : told) {
            for (const Damage damage : damages) {
                const std::string path = (std::filesystem::path(command_.svgDirectory) /
                                          (std::string(PictureName(damage)) + ".svg"))
                                             .string();
                const std::string title =
                    command_.program + ": the simplest schedule that shows " + DamageText(damage);
                if (const auto failed = WriteFile(
                        path, Picture(title, story.traced.schedule, story.traced, story.causes))) {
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

    const ExploreCommand& command_;
    const Placement& placement_;
    const ExploreOptions& options_;
    const Explored& explored_;
    const double seconds_;
    const bool guarded_;
    const int deepest_;
};

}  // namespace

int Execute(const ExploreCommand& command)
{
    const Placement* placement = PlacementFor(command.program, command.lock);
    if (placement == nullptr)
        return Refuse(NotAPlacement(command.lock));
    if (!command.svgDirectory.empty())
        if (const auto unwritable = CannotWriteInto(command.svgDirectory))
            return Refuse(*unwritable);
    const bool guarded = placement->name == "whole";
    ExploreOptions options;
    // With the lock, three preemptions reach every schedule there is.
    options.maxPreemptions = command.maxPreemptions.value_or(guarded ? 3 : 2);
    options.keepOutputs = guarded;
    options.threads = options.maxPreemptions >= 2 ? Cores() : 1;
    // Every other placement is measured against mutu's outputs by their hashes.
    std::unordered_set<TextHash, TextHashHasher> allowed;
    if (!guarded) {
        for (const std::string& output : LockedOutputs())
            allowed.insert(HashText(output));
        options.counted = &allowed;
    }

    const auto start = std::chrono::steady_clock::now();
    const Explored explored = Explore(placement->bodies, options);
    return ExploreReport(command, *placement, options, explored, SecondsSince(start)).Print();
}

CommandLine ExploreCommandLine()
{
    auto explore = std::make_shared<ExploreCommand>();
    return {
        "explore", "explore [galmee|mutu] [--lock NAME] [--preemptions K] [--svg DIR]", "",
        [explore](CLI::App& app) {
            app.description(
                "Visits every schedule of the two workers of galmee (the default) or mutu with at "
                "most K preemptions, both start orders, and prints the schedules, the distinct "
                "outputs and the kinds of damage, each decided from what happened in the run; "
                "then tells the simplest schedule of each kind step by step, with its causes.");
            app.add_option("program", explore->program,
                           "galmee, without the lock; or mutu, with it")
                ->check(Program());
            app.add_option("--lock", explore->lock,
                           "another placement of the lock (racelab help locks): none, whole, "
                           "late, announce, two-locks, doubling, swap, doubling+swap, "
                           "pass+doubling")
                ->check(Lock())
                ->type_name("NAME");
            app.add_option("--preemptions", explore->maxPreemptions,
                           "K, 0 to 3: 2 when not given, and 3 for mutu's lock (3 reaches "
                           "every schedule of mutu)")
                ->check(Number("K", 0, 3))
                ->type_name("K");
            app.add_option("--svg", explore->svgDirectory,
                           "draws the simplest schedule of each kind of damage into DIR, a "
                           "picture each (DIR/lost-value.svg, ...); DIR is made when missing")
                ->type_name("DIR");
        },
        [explore] { return Execute(*explore); }};
}

}  // namespace racelab
