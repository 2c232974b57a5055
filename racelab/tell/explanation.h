#pragma once

// What racelab explain tells: the schedule behind a text that a learner
// hands in, found by the lesson's search that the text guides, replayed
// and told; or a saved schedule, told. Composed once, for the command line
// and the page.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lessons/catalogue.h"
#include "lessons/lesson.h"
#include "tell/story.h"

namespace racelab {

// Far more than any output: the programs print a few hundred bytes.
inline constexpr std::size_t kMaxOutputBytes = std::size_t{1} << 20;

struct Explanation {
    enum class Status {
        Told,      // a schedule is told
        NotFound,  // no schedule prints the text, or none was found
        Refused,   // the input cannot be used
    };
    Status status = Status::Told;
    // Refused: why, in one sentence. Otherwise nothing.
    std::string refusal;
    // What is told, each line ending in "\n".
    std::string text;
    // Told: the lesson and the schedule told, its replay with its causes,
    // and the title of its picture.
    const Lesson* lesson = nullptr;
    std::optional<Schedule> schedule;
    Told told;
    std::string pictureTitle;
    // Which schedule the picture draws, as a sentence names it: "this
    // schedule", or "run 2's schedule" of a text with several runs.
    std::string pictured = "this schedule";

    // The exit status of a command that tells it: 0, 1 or 2.
    int ExitStatus() const { return static_cast<int>(status); }
};

// The text in `bytes` as the program's outputs that it holds
// (lessons/pasted_reading.h), each judged by the variant's threads and by
// the lesson's reference program: one run told as it always was; several
// told in their turn, with a summary ("3 runs: 2 racy, 1 as with the
// lock"), the picture of the first told, and NotFound when any is not. A
// run of another lesson's lines is told by that lesson's program that
// prints it (ProgramPrinting), with a line that says so.
// `name` names the input in what is told: "racy.txt", "standard input".
Explanation ExplainOutput(const Lesson& lesson, std::string_view program, const Variant& variant,
                          std::string_view bytes, std::string_view name);

// Of the lesson's programs, the one that prints every run of its that a
// text holds, or else the first run, or else its first program (galmee
// for the array, which prints every output of mutu too).
ProgramOf ProgramPrinting(const Lesson& lesson, const std::vector<const Reading*>& runs);

// The program whose output the text holds, where the learner named none:
// of the lesson whose run comes first, the program that ProgramPrinting
// takes for its runs; galmee where no lesson reads the text.
ProgramOf WhosePrinted(std::string_view bytes);

// The schedule saved in `bytes` (lessons/schedule_file.h), replayed and told.
Explanation ExplainSavedSchedule(std::string_view bytes, std::string_view name);

}  // namespace racelab
