/*
 * Replays a schedule with its causes traced, then joins its narration to the lesson's marked lines
 * of what it printed.
 */
#include "tell/story.h"

#include "views/narrate.h"

namespace racelab {

Told Story(const Lesson& lesson, const Variant& variant, const Schedule& schedule)
{
    Told told{TraceCauses(lesson, variant, schedule), {}};
    told.text = Narrate(lesson, schedule, told.traced, told.causes) + "  It prints:\n" +
        lesson.MarkedLines(told.traced.output);
    return told;
}

}  // namespace racelab
