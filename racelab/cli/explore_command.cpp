// racelab explore: every schedule of a program's workers with at most K
// preemptions, what they print and what goes wrong in them.

#include <algorithm>
#include <filesystem>
#include <unordered_set>
#include <vector>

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

}  // namespace

int Execute(const ExploreCommand& command)
{
    const Placement* found = PlacementFor(command.program, command.lock);
    if (found == nullptr)
        return Refuse(command.lock + " is not a placement of the lock; the placements are " +
                      std::string(PlacementNames()));
    const Placement& placement = *found;
    const bool guarded = placement.name == "whole";
    const std::string& pictures = command.svgDirectory;
    if (!pictures.empty())
        if (const std::string unwritable = CannotWriteInto(pictures); !unwritable.empty())
            return Refuse(unwritable);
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
    const Bodies bodies = placement.bodies;

    const auto start = std::chrono::steady_clock::now();
    const Explored explored = Explore(bodies, options);
    const double seconds = SecondsSince(start);
    const int deepest = static_cast<int>(explored.schedules.size()) - 1;

    SayLine(
        (placement.name == "none" ? std::string("galmee's workers, without the lock: ")
             : guarded            ? std::string("mutu's workers, with the lock: ")
                                  : "The workers with " + std::string(placement.title) + ": ") +
        "every schedule with at most " +
        Counted(static_cast<std::uint64_t>(options.maxPreemptions), "preemption", "preemptions") +
        ", both start orders" + (explored.complete ? ", which is every schedule there is." : "."));
    SayLine("(A step is one element read, one element write or one insertion into the stream; "
            "a preemption switches to the other worker while the running one could go on.)");
    SayLine();

    SayLine("  preemptions    schedules   distinct outputs");
    for (int k = 0; k <= deepest; ++k)
        SayLine(RightAligned(Bound(k), 13) + RightAligned(Grouped(explored.SchedulesUpTo(k)), 13) +
                RightAligned(Grouped(explored.OutputsUpTo(k)), 19));
    SayLine();

    std::string header = LeftAligned("  schedules that show", 56);
    for (int k = 0; k <= deepest; ++k)
        header += RightAligned(Bound(k), 12);
    SayLine(header);
    bool damaged = false;
    for (int kind = 0; kind < kDamageKinds; ++kind) {
        const auto damage = static_cast<Damage>(kind);
        std::string row = LeftAligned("  " + std::string(DamageText(damage)), 56);
        for (int k = 0; k <= deepest; ++k)
            row += RightAligned(Grouped(explored.DamagedUpTo(damage, k)), 12);
        SayLine(row);
        damaged = damaged || explored.simplest[static_cast<std::size_t>(kind)].has_value();
    }
    SayLine();

    int status = 0;
    if (explored.invariantBroken == 0) {
        SayLine("  In every schedule every element written and every value printed was an initial "
                "value doubled 0 to 100 times, modulo 2^32.");
    } else {
        SayLine("  BROKEN: in " + Counted(explored.invariantBroken, "schedule", "schedules") +
                " a value was written that is no initial value doubled 0 to 100 times; the "
                "simplest: " +
                Describe(*explored.simplestBroken) + ".");
        status = 1;
    }

    if (guarded) {
        const LockCheck check = CheckLock(explored);
        SayLine("  The lock allows " + Grouped(LockedOutputs().size()) +
                " distinct outputs; the search reached " + Grouped(check.reached) +
                " of them and " + Counted(check.outside, "other", "others") + ".");
        if (!check.holds) {
            SayLine(check.outside > 0 || damaged
                        ? "  FORBIDDEN: the lock does not keep the two blocks apart."
                        : "  MISSING: the whole space was searched, and some outputs that the lock "
                          "allows are never printed.");
            status = 1;
        } else if (!explored.complete) {
            SayLine("  The bound left schedules unvisited, so not every allowed output need be "
                    "reached.");
        } else {
            SayLine("  The whole space was searched: exactly the outputs that the lock allows can "
                    "be printed.");
        }
    }

    if (!guarded)
        SayLine("  " + Grouped(explored.countedOutputs) + " of the " +
                Grouped(explored.distinctOutputs) +
                " distinct outputs are ones that mutu's lock "
                "allows.");

    SayLine("  " + Seconds(seconds) + " on " + Counted(options.threads, "thread", "threads") +
            ", peak memory " + Mebibytes(PeakMemory()) + ".");

    // The stories told, each with the kinds it was the simplest schedule of.
    std::vector<std::pair<Told, std::vector<Damage>>> told;
    if (damaged) {
        SayLine();
        SayLine("The simplest schedule (fewest preemptions, then earliest) that shows each kind:");
        for (int kind = 0; kind < kDamageKinds; ++kind) {
            const auto damage = static_cast<Damage>(kind);
            const auto& schedule = explored.simplest[static_cast<std::size_t>(kind)];
            if (!schedule)
                continue;
            SayLine();
            SayLine(std::string("-- ") + DamageText(damage));
            const auto same = std::find_if(told.begin(), told.end(), [&](const auto& entry) {
                return entry.first.traced.schedule == *schedule;
            });
            if (same != told.end()) {
                SayLine("  The same schedule as for \"" +
                        std::string(DamageText(same->second.front())) + "\".");
                same->second.push_back(damage);
                continue;
            }
            told.emplace_back(Story(bodies, *schedule), std::vector<Damage>{damage});
            Say(told.back().first.text);
        }
    }

    if (!pictures.empty()) {
        std::vector<std::string> written;
        for (const auto& [story, damages] : told) {
            for (const Damage damage : damages) {
                const std::string path =
                    (std::filesystem::path(pictures) / (std::string(PictureName(damage)) + ".svg"))
                        .string();
                const std::string title =
                    command.program + ": the simplest schedule that shows " + DamageText(damage);
                const std::string failed = WriteFile(
                    path, Picture(title, story.traced.schedule, story.traced, story.causes));
                if (!failed.empty()) {
                    runtime::cout.Flush();
                    return Refuse(failed);
                }
                written.push_back(path);
            }
        }
        SayLine();
        if (written.empty()) {
            SayLine("No schedule shows any kind of damage, so there is no picture to draw.");
        } else {
            std::string list;
            for (const std::string& path : written) {
                if (!list.empty())
                    list += ", ";
                list += path;
            }
            SayLine("Pictures of these schedules: " + list + ".");
        }
    }
    runtime::cout.Flush();
    return status;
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
