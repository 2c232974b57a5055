/*
 * Replays a schedule with tracing on so that its events are recorded, then narrates them with the
 * causes found in them and appends the marked output.
 */
#include "cli/story.h"

#include "causes/causes.h"
#include "causes/verdict.h"
#include "views/narrate.h"

namespace racelab {

std::string Story(const Bodies& bodies, const Schedule& schedule, Outcome& traced)
{
    Execution execution(bodies);
    RunOptions options;
    options.trace = true;
    execution.Run(schedule, options, traced);
    return Narrate(schedule, traced, FindCauses(bodies, traced)) + "  It prints:\n" +
        MarkedLines(traced.output);
}

}  // namespace racelab
