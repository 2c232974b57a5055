// read_blocks FILE [KIB]: reads the file to its end in blocks of KIB KiB
// (128 by default), as filox's workers read it, and does nothing with the
// bytes: one read of the file, the least a count can cost. bench/filox_bench.sh
// times it beside filox where dd cannot stand in, as in a 32-bit build run
// under an emulator.

#include <cstdlib>

#include "text_file.h"

int main(int argc, char* argv[])
{
    if (argc < 2)
        return 2;
    const std::size_t kib = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 128;
    runtime::TextFile file(argv[1], kib * 1024);
    while (!file.ReadRawBlock().empty()) {
    }
    return file.IsOpen() ? 0 : 1;
}
