// Run at build time: explores every variant of every lesson, as racelab
// locks does, and writes what it tells as JSON to the file named first,
// {"LESSON": {...}, ...}, for the page to embed. The exploration takes a quarter of a minute here
// and would take as long in a learner's browser, so the page shows its result instead of making it.

#include <cstdio>
#include <fstream>

#include "lessons/catalogue.h"
#include "tell/lock_lessons.h"
#include "web/page_forms.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: lock_lessons_data OUTPUT.json\n", stderr);
        return 2;
    }
    nlohmann::json lessons = nlohmann::json::object();
    for (const racelab::Lesson* lesson : racelab::Lessons()) {
        const auto table = racelab::ExploreEachVariant(*lesson, 1);
        lessons[std::string(lesson->Name())] =
            racelab::LockLessonsJson(racelab::TellLocks(*lesson, table), lesson->Kinds().size());
    }
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file << lessons.dump(1) << '\n';
    file.close();
    if (!file) {
        std::fprintf(stderr, "lock_lessons_data: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
