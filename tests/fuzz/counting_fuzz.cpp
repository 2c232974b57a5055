// Feeds random bytes through the file reader and both counters, which apply
// the text-mode rules as they count, on every counting path this processor
// has, reading the file in blocks of a size the input chooses: tiny ones, so
// that every block boundary is crossed; ones of about one or two of the
// vector paths' stretches (256 bytes); and large ones. Compares with a plain
// count of the bytes.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "counting.h"
#include "reference_count.h"
#include "text_file.h"

namespace {

// The file each input is written to, one per fuzzing process, removed when
// the process exits.
class ScratchFile {
public:
    ScratchFile() : path_("/tmp/counting-fuzz-" + std::to_string(::getpid())) {}
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    ~ScratchFile() { std::remove(path_.c_str()); }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Half the inputs read in blocks of 1 to 32 bytes, most of the rest in 200
// to 580, and some in 16 000 to 19 100.
std::size_t BlockSize(unsigned selector)
{
    if (selector < 128)
        return 1 + selector % 32;
    if (selector < 224)
        return 200 + 4 * (selector - 128);
    return 16000 + 100 * (selector - 224);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t blockSize = BlockSize(data[0]);
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    static const ScratchFile scratch;
    const std::string& path = scratch.Path();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

    const testing_support::TextCounts expected = testing_support::ReferenceCount(bytes);
    static const std::vector<CountingPath> paths = AvailablePaths();
    for (const CountingPath countingPath : paths) {
        runtime::TextFile forWords(path.c_str(), blockSize);
        runtime::TextFile forLines(path.c_str(), blockSize);
        const testing_support::TextCounts counted{CountWords(forWords, countingPath),
                                                  CountLines(forLines, countingPath)};
        if (counted != expected)
            std::abort();
    }
    return 0;
}
