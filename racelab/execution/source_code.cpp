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

bool Indented(const std::string& line)
{
    return line.empty() || line.front() == ' ';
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
    // The body's opening brace in the first column, at or above the line;
    // the signature's lines above it, the first in the first column, and a
    // template line above that.
    std::size_t brace = place.line - 1;
    while (brace > 0 && lines[brace] != "{") {
        if (lines[brace] == "}")
            return nullptr;
        --brace;
    }
    if (lines[brace] != "{" || brace == 0)
        return nullptr;
    std::size_t begin = brace - 1;
    while (begin > 0 && Indented(lines[begin]))
        --begin;
    const std::string signature = lines[begin];
    if (begin > 0 && lines[begin - 1].starts_with("template"))
        --begin;
    const auto key = std::make_pair(file->first, static_cast<std::uint32_t>(begin + 1));
    if (const auto found = functions_.find(key); found != functions_.end())
        return &found->second;
    Function function{NameIn(signature), {}, static_cast<std::uint32_t>(begin + 1)};
    for (std::size_t i = begin; i < lines.size(); ++i) {
        function.lines.push_back(lines[i]);
        if (lines[i] == "}")
            break;
    }
    return &functions_.emplace(key, std::move(function)).first->second;
}

}  // namespace racelab
