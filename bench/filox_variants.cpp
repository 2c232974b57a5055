// filox_variants FILE KIB [PATH]: counts as filox does, a worker thread for
// the words and one for the lines, each reading the file on its own, but in
// blocks of KIB KiB and on the counting path named (plain, SSE2, AVX2,
// AVX-512; the fastest this processor runs by default). Prints the words and
// the lines. bench/filox_bench.sh times it to choose the read size.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "counting.h"
#include "text_file.h"

int main(int argc, char* argv[])
{
    if (argc < 3)
        return 2;
    const char* name = argv[1];
    const std::size_t blockSize = std::strtoul(argv[2], nullptr, 10) * 1024;
    CountingPath path = FastestPath();
    if (argc > 3) {
        bool known = false;
        for (const CountingPath available : AvailablePaths()) {
            if (std::strcmp(argv[3], PathName(available)) == 0) {
                path = available;
                known = true;
            }
        }
        if (!known) {
            std::fprintf(stderr, "no counting path %s on this processor\n", argv[3]);
            return 2;
        }
    }
    std::uint64_t words = 0;
    std::uint64_t lines = 0;
    std::thread wordsWorker([&] {
        runtime::TextFile file(name, blockSize);
        words = CountWords(file, path);
    });
    std::thread linesWorker([&] {
        runtime::TextFile file(name, blockSize);
        lines = CountLines(file, path);
    });
    wordsWorker.join();
    linesWorker.join();
    std::printf("%llu %llu\n", static_cast<unsigned long long>(words),
                static_cast<unsigned long long>(lines));
    return 0;
}
