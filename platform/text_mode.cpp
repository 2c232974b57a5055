#include "text_mode.h"

#include <cstring>

namespace runtime {

namespace {

constexpr char kEndOfText = 26;

char* Find(char* from, const char* end, char byte)
{
    return static_cast<char*>(std::memchr(from, byte, static_cast<std::size_t>(end - from)));
}

}  // namespace

std::size_t ApplyTextMode(char* block, std::size_t size, bool& ended)
{
    if (const char* stop = Find(block, block + size, kEndOfText)) {
        size = static_cast<std::size_t>(stop - block);
        ended = true;
    }

    char* const end = block + size;
    char* out = Find(block, end, '\r');
    if (out == nullptr)
        return size;
    // Close each gap left by a carriage return; memchr and memmove keep this
    // fast for CR LF text, where there is one gap a line.
    for (char* in = out + 1; in < end;) {
        char* next = Find(in, end, '\r');
        if (next == nullptr)
            next = end;
        const auto length = static_cast<std::size_t>(next - in);
        std::memmove(out, in, length);
        out += length;
        in = next + 1;
    }
    return static_cast<std::size_t>(out - block);
}

}  // namespace runtime
