#include "causes/text_form.h"

#include <algorithm>
#include <cstdint>

#include "execution/execution.h"

namespace racelab {

namespace {

constexpr std::string_view kPrefixes[] = {"Unsortiertes Array: ", "Sortiertes Array: ",
                                          "Array (Multiply): ", "MultiplyThread gestartet: "};

// Every blank the programs print: two in each of the four prefixes, and one
// before each of the 30 values.
// The lines of an output: four line ends, one after each line.
constexpr std::size_t kLines = 4;

constexpr std::size_t kBlanks = std::size_t{4} * 2 + std::size_t{3} * kArraySize;

bool IsValue(std::string_view digits)
{
    if (digits.empty() || digits.size() > 10 || (digits.size() > 1 && digits[0] == '0'))
        return false;
    std::uint64_t value = 0;
    for (const char c : digits)
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    return value <= 0xFFFFFFFFu && IsPossibleValue(static_cast<std::uint32_t>(value));
}

std::string Plural(std::size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

bool IsBlankLine(std::string_view line)
{
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// Whether a line holds any of the programs' texts; the lines above the
// first that does are a prompt or such.
bool HoldsOutput(std::string_view line)
{
    for (std::string_view prefix : kPrefixes) {
        prefix.remove_suffix(1);  // a copy drops the blank at a line's end
        if (line.find(prefix) != std::string_view::npos)
            return true;
    }
    return false;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// Every way to put `count` blanks at the ends of the lines, fewest lines
// changed first.
void AddBlanks(std::vector<std::string>& lines, std::size_t line, std::size_t count,
               std::vector<std::vector<std::string>>& into)
{
    if (line + 1 == lines.size()) {
        lines[line].append(count, ' ');
        into.push_back(lines);
        lines[line].resize(lines[line].size() - count);
        return;
    }
    for (std::size_t here = 0; here <= count; ++here) {
        lines[line].append(here, ' ');
        AddBlanks(lines, line + 1, count - here, into);
        lines[line].resize(lines[line].size() - here);
    }
}

}  // namespace

std::size_t Occurrences(std::string_view text, std::string_view part)
{
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

std::optional<std::string> Unprintable(std::string_view text)
{
    std::string rest(text);
    for (const std::string_view prefix : kPrefixes) {
        if (Occurrences(rest, prefix) != 1)
            return "it does not hold \"" + std::string(prefix) + "\" exactly once";
        rest.erase(rest.find(prefix), prefix.size());
    }
    if (Occurrences(rest, "\r\n") != 4)
        return std::string("it does not hold exactly four line ends");
    if (!text.ends_with("\r\n"))
        return std::string("it does not end with a line end");
    std::string values;
    for (std::size_t at = 0; at < rest.size(); ++at) {
        if (rest.compare(at, 2, "\r\n") == 0)
            ++at;
        else
            values += rest[at];
    }
    if (values.find_first_not_of("0123456789 ") != std::string::npos)
        return std::string("it holds text that none of the workers prints");
    if (Occurrences(values, " ") != 3 * kArraySize)
        return std::string("it does not hold the 30 blanks that come before the 30 values");
    for (std::size_t at = values.find_first_not_of(' '); at != std::string::npos;) {
        const std::size_t end = std::min(values.find(' ', at), values.size());
        const std::string_view run = std::string_view(values).substr(at, end - at);
        bool made = IsValue(run);
        for (std::size_t cut = 1; cut < run.size() && !made; ++cut)
            made = IsValue(run.substr(0, cut)) && IsValue(run.substr(cut));
        if (!made)
            return std::string(run) +
                " is neither a value that doublings of the initial values make nor two of them";
        at = values.find_first_not_of(' ', end);
    }
    return std::nullopt;
}

Reading ReadOutput(std::string_view bytes)
{
    Reading reading;
    std::string text;
    for (const char c : bytes) {
        if (c == 26)
            break;
        if (c != '\r')
            text += c;
    }
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    const bool lastLineEnded = text.empty() || text.back() == '\n';
    reading.asRead = Joined(lines);
    if (!lastLineEnded)
        reading.asRead.resize(reading.asRead.size() - 2);

    const auto first = std::find_if(lines.begin(), lines.end(),
                                    [](const std::string& line) { return HoldsOutput(line); });
    if (first == lines.end()) {
        reading.reason = "no line holds any of the texts that mutu and galmee print, such as "
                         "\"Unsortiertes Array: \"";
        return reading;
    }
    if (const auto above = static_cast<std::size_t>(first - lines.begin()); above > 0)
        reading.changes.push_back("dropped " + Plural(above, "line", "lines") +
                                  " above the output");
    lines.erase(lines.begin(), first);
    // An output has four lines, and its last can be empty (both workers'
    // line ends one after the other): only blank lines beyond the fourth
    // are a copy's own.
    std::size_t blankAfter = 0;
    while (lines.size() > kLines && IsBlankLine(lines.back())) {
        lines.pop_back();
        ++blankAfter;
    }
    if (blankAfter > 0)
        reading.changes.push_back("dropped " + Plural(blankAfter, "blank line", "blank lines") +
                                  " after it");
    else if (!lastLineEnded)
        reading.changes.push_back("gave the last line its line end");
    if (lines.size() + 1 == kLines && lastLineEnded && IsBlankLine(lines.back()) == false) {
        // A copy ends at its last visible line: an empty last line is lost.
        lines.emplace_back();
        reading.changes.push_back("gave back the empty last line");
    }

    std::size_t blanks = 0;
    for (const std::string& line : lines)
        blanks += static_cast<std::size_t>(std::count(line.begin(), line.end(), ' '));
    std::vector<std::vector<std::string>> ways;
    // A copy from a terminal drops the blanks at line ends, and only those:
    // they are given back where the form allows them.
    const std::size_t missing = blanks < kBlanks ? kBlanks - blanks : 0;
    if (missing > 0 && missing <= 8 && lines.size() <= 8)
        AddBlanks(lines, 0, missing, ways);
    else
        ways.push_back(lines);
    for (const auto& way : ways) {
        std::string candidate = Joined(way);
        if (!Unprintable(candidate))
            reading.candidates.push_back(std::move(candidate));
    }
    if (reading.candidates.empty()) {
        reading.reason = *Unprintable(Joined(lines));
        return reading;
    }
    if (missing > 0)
        reading.changes.push_back("gave back the " + Plural(missing, "blank", "blanks") +
                                  " that a terminal copy drops at line ends");
    return reading;
}

}  // namespace racelab
