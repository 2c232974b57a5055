#include "text_file.h"

#include <memory>

#include "os.h"

namespace runtime {

TextFile::TextFile(const char* name, std::size_t blockSize)
    : fd_(os::OpenForReading(name)), blockSize_(blockSize)
{
    if (IsOpen()) {
        // A block that starts a cache line has every vector the counting
        // passes load in one line.
        constexpr std::size_t kLine = 64;
        std::size_t space = blockSize_ + kLine - 1;
        storage_ = std::make_unique_for_overwrite<char[]>(space);
        void* start = storage_.get();
        block_ = static_cast<char*>(std::align(kLine, blockSize_, start, space));
    }
}

TextFile::~TextFile()
{
    if (IsOpen())
        os::Close(fd_);
}

std::string_view TextFile::ReadBlock()
{
    // A block may hold nothing but carriage returns; read on until there is
    // text or the input has ended.
    while (IsOpen() && !ended_) {
        const long long got = os::Read(fd_, block_, blockSize_);
        if (got <= 0) {
            ended_ = true;  // the end of the file, or a read error taken as it
            break;
        }
        const std::size_t kept = ApplyTextMode(block_, static_cast<std::size_t>(got), ended_);
        if (kept > 0)
            return {block_, kept};
    }
    return {};
}

std::string_view TextFile::ReadRawBlock()
{
    if (!IsOpen() || ended_)
        return {};
    const long long got = os::Read(fd_, block_, blockSize_);
    if (got <= 0) {
        ended_ = true;
        return {};
    }
    return {block_, static_cast<std::size_t>(got)};
}

}  // namespace runtime
