#include "reading/text_encoding.h"

#include <algorithm>
#include <cstdint>

#include "text_mode.h"

namespace racelab {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigMark = "\xFE\xFF";

void AppendUtf8(std::uint32_t code, std::string& into)
{
    const auto byte = [&into](std::uint32_t value) { into += static_cast<char>(value); };
    if (code < 0x80) {
        byte(code);
    } else if (code < 0x800) {
        byte(0xC0 | (code >> 6));
        byte(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        byte(0xE0 | (code >> 12));
        byte(0x80 | ((code >> 6) & 0x3F));
        byte(0x80 | (code & 0x3F));
    } else {
        byte(0xF0 | (code >> 18));
        byte(0x80 | ((code >> 12) & 0x3F));
        byte(0x80 | ((code >> 6) & 0x3F));
        byte(0x80 | (code & 0x3F));
    }
}

// The UTF-16 code units after the mark, as UTF-8; binary when they are
// cut short, pair their surrogates wrongly or hold a NUL.
DecodedText FromUtf16(std::string_view units, bool bigEndian)
{
    DecodedText decoded;
    decoded.change = bigEndian ? "decoded it from UTF-16BE" : "decoded it from UTF-16LE";
    decoded.binary = units.size() % 2 != 0;
    const auto unit = [&](std::size_t at) {
        const auto first = static_cast<std::uint8_t>(units[at]);
        const auto second = static_cast<std::uint8_t>(units[at + 1]);
        return bigEndian ? static_cast<std::uint32_t>(first << 8 | second)
                         : static_cast<std::uint32_t>(second << 8 | first);
    };
    for (std::size_t at = 0; at + 1 < units.size() && !decoded.binary; at += 2) {
        std::uint32_t code = unit(at);
        if (code >= 0xD800 && code < 0xDC00 && at + 3 < units.size()) {
            const std::uint32_t low = unit(at + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                at += 2;
            }
        }
        decoded.binary = code == 0 || (code >= 0xD800 && code < 0xE000);
        AppendUtf8(code, decoded.text);
    }
    return decoded;
}

}  // namespace

DecodedText DecodeText(std::string_view bytes)
{
    if (bytes.starts_with(kUtf16LittleMark))
        return FromUtf16(bytes.substr(kUtf16LittleMark.size()), false);
    if (bytes.starts_with(kUtf16BigMark))
        return FromUtf16(bytes.substr(kUtf16BigMark.size()), true);
    DecodedText decoded;
    if (bytes.starts_with(kUtf8Mark)) {
        bytes.remove_prefix(kUtf8Mark.size());
        decoded.change = "dropped the byte-order mark before the UTF-8 text";
    }
    decoded.text = bytes;
    decoded.binary = bytes.find('\0') != std::string_view::npos;
    return decoded;
}

TextLines ReadInTextMode(std::string_view text)
{
    std::string kept(text);
    bool ended = false;
    kept.resize(runtime::ApplyTextMode(kept.data(), kept.size(), ended));
    TextLines read;
    for (std::size_t start = 0; start < kept.size();) {
        const std::size_t end = std::min(kept.find('\n', start), kept.size());
        read.lines.push_back(kept.substr(start, end - start));
        start = end + 1;
    }
    read.lastEnded = kept.empty() || kept.back() == '\n';
    return read;
}

CopyRead ReadCopy(std::string_view bytes)
{
    constexpr std::string_view kLineEnd = "\r\n";
    CopyRead copy;
    copy.decoded = DecodeText(bytes);
    if (copy.decoded.binary) {
        copy.reading.kind = Reading::Kind::Binary;
        return copy;
    }
    copy.read = ReadInTextMode(copy.decoded.text);
    for (const std::string& line : copy.read.lines)
        copy.reading.asRead += line + std::string(kLineEnd);
    if (!copy.read.lastEnded && !copy.reading.asRead.empty())
        copy.reading.asRead.resize(copy.reading.asRead.size() - kLineEnd.size());
    if (std::all_of(copy.read.lines.begin(), copy.read.lines.end(), [](const std::string& line) {
            return line.find_first_not_of(" \t") == std::string::npos;
        }))
        copy.reading.kind = Reading::Kind::Empty;
    return copy;
}

}  // namespace racelab
