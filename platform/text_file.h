#pragma once

// File input in text mode (text_mode.h).

#include <cstddef>
#include <memory>
#include <string_view>

#include "text_mode.h"

namespace runtime {

// A file opened by name for reading as text, shared with other readers and
// writers, never created. A name that cannot be opened, or a directory, reads
// as empty; so does everything after a read error.
class TextFile {
public:
    static constexpr std::size_t kDefaultBlockSize = std::size_t{128} * 1024;

    explicit TextFile(const char* name, std::size_t blockSize = kDefaultBlockSize);
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;
    ~TextFile();

    bool IsOpen() const { return fd_ >= 0; }

    // The next stretch of text, never empty before the end of the input;
    // empty at the end and ever after. Valid until the next call.
    std::string_view ReadBlock();

    // The next block of the file's bytes as they are, before the text-mode
    // rules, for a reader that applies them in a pass of its own (counting.h);
    // empty at the end of the file and ever after. Valid until the next call.
    // A reader takes its blocks one way or the other, not both.
    std::string_view ReadRawBlock();

private:
    int fd_;
    bool ended_ = false;
    std::size_t blockSize_;
    std::unique_ptr<char[]> storage_;
    char* block_ = nullptr;  // in storage_, on a 64-byte boundary
};

}  // namespace runtime
