#pragma once

// What racelab locks tells of a lesson's table of variants
// (tell/lock_table.h): the table's lines and what each variant teaches,
// told from the causes of its simplest damaging schedule. Composed once,
// for the command line and the page.

#include <string>
#include <string_view>
#include <vector>

#include "tell/lock_table.h"

namespace racelab {

struct LockLessons {
    std::string intro;   // the sentence above the table
    std::string header;  // the table's head
    struct Row {
        std::string_view variant;  // its name
        std::string line;          // its line of the table
        std::string lesson;        // "NAME, what it does: No schedule ..."
        // When the lesson's invariant broke: the line that says so.
        // Otherwise nothing.
        std::string broken;
        // What the row's figures say of each kind, for play to tell.
        FewestPreemptions fewest;
    };
    std::vector<Row> rows;
    std::string legend;  // the sentence below the table
};

// The table's rows in its order.
LockLessons TellLocks(const Lesson& lesson, const std::vector<VariantFacts>& table);

}  // namespace racelab
