// Writes the outputs of random schedules of galmee's workers, one file
// each, for a benchmark of racelab explain on texts with many preemptions:
// half with 5 to 30 preemptions anywhere, half with them in a stretch where
// the workers take turns at almost every step.
//
//   random_outputs COUNT SEED DIR      writes DIR/1.txt ... DIR/COUNT.txt

#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "array_placements.h"
#include "execution/execution.h"
#include "schedules.h"

int main(int argc, char* argv[])
{
    using namespace racelab;
    if (argc != 4) {
        std::fputs("usage: random_outputs COUNT SEED DIR\n", stderr);
        return 2;
    }
    const int count = std::stoi(argv[1]);
    std::mt19937 random(static_cast<std::mt19937::result_type>(std::stoul(argv[2])));
    const std::string dir = argv[3];
    Execution execution(SetupOf("none"));
    Outcome outcome;
    for (int i = 1; i <= count; ++i) {
        const Schedule schedule = ManyPreemptions(random, i % 2 == 0);
        execution.Run(schedule, {}, outcome);
        std::ofstream file(dir + "/" + std::to_string(i) + ".txt", std::ios::binary);
        file << outcome.output;
        if (!file) {
            std::fprintf(stderr, "random_outputs: cannot write into %s\n", dir.c_str());
            return 1;
        }
    }
    return 0;
}
