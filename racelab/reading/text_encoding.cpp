#include "reading/text_encoding.h"

#include <algorithm>
#include <cstdint>
#include <optional>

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

// A NUL code unit or a lone surrogate: what no UTF-16 text holds.
bool IsNoText(std::uint32_t code)
{
    return code == 0 || (code >= 0xD800 && code < 0xE000);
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
        decoded.binary = IsNoText(code);
        AppendUtf8(code, decoded.text);
    }
    return decoded;
}

// UTF-16 saved without its byte-order mark shows by its zero bytes: the
// high byte of every Latin character, which the programs' lines are made
// of, always on the same side of each pair. Binary data has zero bytes on
// both sides, or too few of them.
std::optional<bool> Utf16WithoutMark(std::string_view bytes)
{
    if (bytes.size() < 4 || bytes.size() % 2 != 0)
        return std::nullopt;
    std::size_t zeroFirst = 0;
    std::size_t zeroSecond = 0;
    for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
        zeroFirst += bytes[at] == '\0' ? 1 : 0;
        zeroSecond += bytes[at + 1] == '\0' ? 1 : 0;
    }
    const std::size_t units = bytes.size() / 2;
    // Mostly Latin text: at least half the characters have a zero byte.
    if (zeroFirst == 0 && zeroSecond * 2 >= units)
        return false;
    if (zeroSecond == 0 && zeroFirst * 2 >= units)
        return true;
    return std::nullopt;
}

// The length of the UTF-8 sequence at `at`, or 0 where none begins.
std::size_t Utf8Sequence(std::string_view bytes, std::size_t at)
{
    const auto lead = static_cast<std::uint8_t>(bytes[at]);
    const std::size_t length = lead < 0x80 ? 1
        : lead >= 0xC2 && lead < 0xE0      ? 2
        : lead >= 0xE0 && lead < 0xF0      ? 3
        : lead >= 0xF0 && lead < 0xF5      ? 4
                                           : 0;
    if (length == 0 || at + length > bytes.size())
        return 0;
    for (std::size_t next = 1; next < length; ++next)
        if ((static_cast<std::uint8_t>(bytes[at + next]) & 0xC0) != 0x80)
            return 0;
    return length;
}

bool IsUtf8(std::string_view bytes)
{
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = Utf8Sequence(bytes, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

// Windows code page 1252: Latin-1, with printable characters where Latin-1
// has its C1 controls; the five codes it leaves unused stay what they are.
std::string FromCodePage1252(std::string_view bytes)
{
    static constexpr std::uint16_t kHigh[32] = {
        0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        AppendUtf8(byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : byte, text);
    }
    return text;
}

}  // namespace

DecodedText DecodeText(std::string_view bytes)
{
    if (bytes.starts_with(kUtf16LittleMark))
        return FromUtf16(bytes.substr(kUtf16LittleMark.size()), false);
    if (bytes.starts_with(kUtf16BigMark))
        return FromUtf16(bytes.substr(kUtf16BigMark.size()), true);
    if (const auto bigEndian = Utf16WithoutMark(bytes)) {
        DecodedText decoded = FromUtf16(bytes, *bigEndian);
        decoded.change += " (saved without a byte-order mark)";
        // Without a mark, only text is taken for UTF-16: controls other
        // than those a terminal's text holds make it binary after all.
        decoded.binary =
            decoded.binary || std::any_of(decoded.text.begin(), decoded.text.end(), [](char c) {
                return static_cast<unsigned char>(c) < 0x20 &&
                    std::string_view("\t\n\r\x07\x08\x0c\x1a\x1b").find(c) ==
                    std::string_view::npos;
            });
        return decoded;
    }
    DecodedText decoded;
    if (bytes.starts_with(kUtf8Mark)) {
        bytes.remove_prefix(kUtf8Mark.size());
        decoded.change = "dropped the byte-order mark before the UTF-8 text";
    }
    decoded.binary = bytes.find('\0') != std::string_view::npos;
    if (decoded.binary || IsUtf8(bytes)) {
        decoded.text = bytes;
        return decoded;
    }
    decoded.text = FromCodePage1252(bytes);
    decoded.change = "decoded it from the Windows code page 1252";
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
