#include "text_file.h"

#include "os.h"

namespace runtime {

TextFile::TextFile(const char* name, std::size_t blockSize)
    : fd_(os::OpenForReading(name)), blockSize_(blockSize)
{
    if (IsOpen())
        block_ = std::make_unique_for_overwrite<char[]>(blockSize_);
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
        const long long got = os::Read(fd_, block_.get(), blockSize_);
        if (got <= 0) {
            ended_ = true;  // the end of the file, or a read error taken as it
            break;
        }
        const std::size_t kept = ApplyTextMode(block_.get(), static_cast<std::size_t>(got), ended_);
        if (kept > 0)
            return {block_.get(), kept};
    }
    return {};
}

}  // namespace runtime
