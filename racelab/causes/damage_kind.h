#pragma once

// A kind of damage that a lesson's run can do, and everything that racelab
// says or draws of it: its name, its column in the table of variants, its
// picture's name and colour, what a mark of it in a picture shows, and
// play's challenge to make it. A lesson numbers its kinds from 0.

#include <string>

namespace racelab {

struct DamageKind {
    std::string name;       // "a value overwritten and lost, another twice"
    std::string column;     // "value": its column in the table of variants
    std::string brief;      // "a value lost": what the column means
    std::string picture;    // "lost-value": the picture of it, and its marks
    std::string colour;     // its colour in a picture, apart from the threads'
    std::string shown;      // "one value twice, another lost": what a mark shows
    std::string challenge;  // "lose a value: ...": play's task
};

}  // namespace racelab
