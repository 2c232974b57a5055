#include "execution/source_code.h"

#include <algorithm>

namespace racelab {

namespace {

std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The file's name without its folders.
std::string_view BaseName(std::string_view path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The blanks that begin the line; an empty line counts as indented
// without end.
std::size_t Indentation(const std::string& line)
{
    const std::size_t text = line.find_first_not_of(' ');
    return text == std::string::npos ? std::string::npos : text;
}

// Whether the line ends a statement or a block, or is empty: what stands
// above a bare block's brace, never above a function's body.
bool EndsStatement(const std::string& line)
{
    const std::size_t last = line.find_last_not_of(' ');
    return last == std::string::npos || line[last] == ';' || line[last] == '{' || line[last] == '}';
}

// The name a signature declares: the word before its first parenthesis.
std::string NameIn(const std::string& signature)
{
    const std::size_t paren = signature.find('(');
    if (paren == std::string::npos)
        return {};
    std::size_t begin = paren;
    while (begin > 0 &&
           (std::isalnum(static_cast<unsigned char>(signature[begin - 1])) != 0 ||
            signature[begin - 1] == '_'))
        --begin;
    return signature.substr(begin, paren - begin);
}

}  // namespace

std::size_t Function::LineOf(CodePlace place) const
{
    if (place.line < first || place.line >= first + lines.size())
        return lines.size();
    return place.line - first;
}

SourceCode::SourceCode(std::span<const SourceFile> files)
{
    for (const SourceFile& file : files)
        files_.emplace(std::string(file.name), SplitLines(file.text));
}

const Function* SourceCode::At(CodePlace place) const
{
    const auto file = files_.find(BaseName(place.file));
    if (file == files_.end() || place.line == 0 || place.line > file->second.size())
        return nullptr;
    const std::vector<std::string>& lines = file->second;
    // The body's opening brace on a line of its own, less indented than the
    // line and below a signature (a bare block's brace stands below a
    // statement); the signature's lines above it, the first as indented as
    // the brace, and a template line above that. A closing brace less
    // indented than the line before any such opening one: the line is in
    // no function.
    const std::size_t depth = Indentation(lines[place.line - 1]);
    std::size_t brace = place.line - 1;
    std::size_t indent = 0;
    for (;; --brace) {
        const std::string& line = lines[brace];
        const std::size_t at = Indentation(line);
        if (at < depth && line.size() == at + 1 && line[at] == '}')
            return nullptr;
        if (at < depth && line.size() == at + 1 && line[at] == '{' && brace > 0 &&
            !EndsStatement(lines[brace - 1])) {
            indent = at;
            break;
        }
        if (brace == 0)
            return nullptr;
    }
    std::size_t begin = brace - 1;
    while (begin > 0 && Indentation(lines[begin]) > indent)
        --begin;
    const std::string signature = lines[begin];
    if (begin > 0 && lines[begin - 1].substr(indent).starts_with("template"))
        --begin;
    const auto key = std::make_pair(file->first, static_cast<std::uint32_t>(begin + 1));
    if (const auto found = functions_.find(key); found != functions_.end())
        return &found->second;
    const std::string end = std::string(indent, ' ') + "}";
    Function function{NameIn(signature), {}, static_cast<std::uint32_t>(begin + 1)};
    for (std::size_t i = begin; i < lines.size(); ++i) {
        function.lines.push_back(lines[i]);
        if (lines[i] == end)
            break;
    }
    return &functions_.emplace(key, std::move(function)).first->second;
}

}  // namespace racelab
