#pragma once

// What racelab locks tells of the table of placements (search/lock_table.h):
// the table's lines and what each placement teaches, told from the causes
// of its simplest damaging schedule. Composed once, for the command line
// and the page.

#include <string>
#include <string_view>
#include <vector>

#include "search/lock_table.h"

namespace racelab {

struct LockLessons {
    std::string intro;   // the sentence above the table
    std::string header;  // the table's head
    struct Row {
        std::string_view placement;  // its name (placements.h)
        std::string line;            // its line of the table
        std::string lesson;          // "late, the sort takes ...: No schedule ..."
        // When a value was written that no doubling of the initial values
        // makes: the line that says so. Otherwise nothing.
        std::string broken;
        // What the row's figures say of each kind, for play to tell.
        FewestPreemptions fewest;
    };
    std::vector<Row> rows;
    std::string legend;  // the sentence below the table
};

// The table's rows in its order; the first is the placement without a lock.
LockLessons TellLocks(const std::vector<PlacementFacts>& table);

}  // namespace racelab
