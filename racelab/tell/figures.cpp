/*
 * Formats counts, shares, durations and sizes as report text, and pads text to a width counted in
 * characters rather than bytes. RightAligned and LeftAligned both measure with Columns, so names
 * with non-ASCII letters line up the same as plain ones.
 */
#include "tell/figures.h"

#include <algorithm>
#include <cstdio>

namespace racelab {

std::string Grouped(std::uint64_t number)
{
    const std::string digits = std::to_string(number);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit that has a multiple of three digits after it: 1234567
        // gives "1,234,567", and 706 gets no comma.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

std::string Counted(std::uint64_t count, std::string_view one, std::string_view many)
{
    std::string text = Grouped(count);
    text += ' ';
    text += count == 1 ? one : many;
    return text;
}

std::string RightAligned(std::string_view text, std::size_t width)
{
    const std::size_t columns = Columns(text);
    // Text wider than the width comes back whole and is never cut.
    std::string aligned(columns < width ? width - columns : 0, ' ');
    aligned += text;
    return aligned;
}

std::size_t Columns(std::string_view text)
{
    // Every byte but those that go on a character of UTF-8.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        // UTF-8 continuation bytes have top bits 10, so the bytes that remain count code points:
        // "é" is two bytes but one column.
        return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U;
    }));
}

std::string LeftAligned(std::string_view text, std::size_t width)
{
    const std::size_t columns = Columns(text);
    std::string aligned(text);
    aligned.append(columns < width ? width - columns : 0, ' ');
    return aligned;
}

std::string Seconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, seconds < 0.1 ? "%.2f s" : "%.1f s", seconds);
    return text;
}

std::string Percent(std::uint64_t part, std::uint64_t whole)
{
    char text[32];
    // A whole of zero gives "0.0%" instead of dividing by zero.
    std::snprintf(text, sizeof text, "%.1f%%",
                  whole == 0 ? 0.0
                             : 100.0 * static_cast<double>(part) / static_cast<double>(whole));
    return text;
}

std::string Mebibytes(std::size_t bytes)
{
    char text[32];
    const double mebibytes = static_cast<double>(bytes) / static_cast<double>(1u << 20);
    // Below 10 MiB one decimal is kept, as "1.5 MiB"; from 10 on the value is whole, as "12 MiB".
    std::snprintf(text, sizeof text, mebibytes < 10 ? "%.1f MiB" : "%.0f MiB", mebibytes);
    return text;
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace racelab
