#include "tell/story.h"

#include "causes/verdict.h"
#include "views/narrate.h"

namespace racelab {

Told Story(const Bodies& bodies, const Schedule& schedule)
{
    Told told{TraceCauses(bodies, schedule), {}};
    told.text = Narrate(schedule, told.traced, told.causes) + "  It prints:\n" +
        MarkedLines(told.traced.output);
    return told;
}

}  // namespace racelab
