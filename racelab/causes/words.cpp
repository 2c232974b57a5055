/*
 * Small formatting helpers shared by every view: a cell index in brackets, a quoted text with
 * every CR dropped and each LF shown as a backslash and n, parts joined by a separator, one-based
 * step names for zero-based trace indices, and greedy word wrapping at blanks.
 */
#include "causes/words.h"

namespace racelab {

std::string Cell(int index)
{
    // Built in place: GCC 12 sees a false overlap in "[" + to_string(...).
    std::string cell(1, '[');
    cell += std::to_string(index);
    cell += ']';
    return cell;
}

// Every CR is dropped, so "a\r\nb" shows as "a\nb" with a literal backslash.
std::string Quoted(std::string_view text)
{
    std::string shown(1, '"');
    for (const char c : text) {
        if (c == '\r')
            continue;
        if (c == '\n')
            shown += "\\n";
        else
            shown += c;
    }
    shown += '"';
    return shown;
}

std::string Joined(const std::vector<std::string>& parts, const char* separator)
{
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            text += separator;
        text += parts[i];
    }
    return text;
}

std::string StepName(std::size_t index)
{
    return "step " + std::to_string(index + 1);
}

std::string StepsName(std::size_t first, std::size_t last)
{
    return first == last ? StepName(first)
                         : "steps " + std::to_string(first + 1) + " to " + std::to_string(last + 1);
}

// Greedy: a word that does not fit after the current line starts a new line; two blanks in a row
// give an empty word.
std::vector<std::string> Wrapped(std::string_view text, std::size_t width)
{
    std::vector<std::string> lines;
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string_view word = text.substr(at, end - at);
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        if (!line.empty())
            line += ' ';
        line += word;
        // Cuts any line longer than width into width-sized pieces, e.g. width 4 and "abcdefghij"
        // give "abcd" and "efgh", leaving "ij" for the next word.
        while (line.size() > width) {
            lines.push_back(line.substr(0, width));
            line.erase(0, width);
        }
        // Skips the blank after the word; after the last word end equals the text's size, so at
        // passes it and the loop ends.
        at = end + 1;
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

}  // namespace racelab
