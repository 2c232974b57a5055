// count_passes FILE...: what each counting path's passes cost apart from any
// read. For each file, the words pass and the lines pass go over its first
// 128 KiB in memory 4096 times (512 MiB); prints, for each path this
// processor has, the milliseconds each took, the least of five tries.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "counting.h"
#include "text_file.h"

namespace {

constexpr int kRepeats = 4096;
constexpr int kTries = 5;

template <class Counter>
double LeastMilliseconds(std::string_view block, CountingPath path)
{
    double least = 1e9;
    for (int t = 0; t < kTries; ++t) {
        Counter counter(path);
        const auto start = std::chrono::steady_clock::now();
        for (int r = 0; r < kRepeats; ++r)
            counter.Feed(block);
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        // The count is printed nowhere, but read, so that no pass is left out.
        if (counter.Count() == static_cast<std::uint64_t>(-1))
            std::puts("");
        least = std::min(least, took.count());
    }
    return least;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "count_passes FILE...\n");
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        runtime::TextFile file(argv[i], runtime::TextFile::kDefaultBlockSize);
        const std::string block(file.ReadRawBlock());
        if (block.size() < runtime::TextFile::kDefaultBlockSize) {
            std::fprintf(stderr, "%s: shorter than one block of 128 KiB\n", argv[i]);
            return 2;
        }
        std::printf("  %s, its first 128 KiB %d times (512 MiB) in memory, ms:\n", argv[i],
                    kRepeats);
        for (const CountingPath path : AvailablePaths()) {
            std::printf("    %-8s words %6.1f   lines %6.1f\n", PathName(path),
                        LeastMilliseconds<WordCounter>(block, path),
                        LeastMilliseconds<LineCounter>(block, path));
        }
    }
    return 0;
}
