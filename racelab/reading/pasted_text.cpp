#include "reading/pasted_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

#include "reading/text_encoding.h"

namespace racelab {

namespace {

constexpr char kEscape = '\x1b';
constexpr char kBell = '\x07';
constexpr char kBackspace = '\b';
constexpr std::string_view kNoBreakSpace = "\xC2\xA0";
// A tab before a line stands for a code block's indentation.
constexpr std::size_t kTabWidth = 4;

std::string Plural(std::size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string Listed(const std::vector<std::string>& phrases)
{
    std::string text;
    for (std::size_t at = 0; at < phrases.size(); ++at)
        text += (at == 0 ? "" : at + 1 == phrases.size() ? " and " : ", ") + phrases[at];
    return text;
}

bool InRange(char c, char low, char high)
{
    return c >= low && c <= high;
}

// The terminal's control sequences that a logger records, counted by what
// they do.
struct Escapes {
    std::size_t colours = 0;
    std::size_t pasteMarks = 0;
    std::size_t titles = 0;
    std::size_t others = 0;

    std::size_t Total() const { return colours + pasteMarks + titles + others; }
};

class EscapeRemover {
public:
    explicit EscapeRemover(std::string_view text) : text_(text) {}

    // The text without its control sequences, bells and backspaces (each
    // with the character it took back); and the remnants that a copy
    // leaves of a colour or a paste mark when it drops the escape itself.
    std::string Remove()
    {
        std::string kept;
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == kEscape) {
                Sequence();
            } else if (c == kBell) {
                ++at_;
            } else if (c == kBackspace) {
                TakeBack(kept);
                ++at_;
            } else if (c == '[' && Remnant()) {
            } else {
                kept += c;
                ++at_;
            }
        }
        return kept;
    }

    const Escapes& Found() const { return found_; }

private:
    // ESC [ parameters, intermediates, a final byte: colours and paste
    // marks among them; ESC ] (and the other strings) up to a bell or
    // ESC \: window titles among them; ESC and one more byte otherwise.
    void Sequence()
    {
        const std::size_t start = at_ + 1;
        if (start >= text_.size()) {
            ++found_.others;
            at_ = start;
            return;
        }
        const char kind = text_[start];
        if (kind == '[') {
            std::size_t end = start + 1;
            while (end < text_.size() && InRange(text_[end], 0x30, 0x3F))
                ++end;
            const std::string_view parameters = text_.substr(start + 1, end - start - 1);
            while (end < text_.size() && InRange(text_[end], 0x20, 0x2F))
                ++end;
            const char final = end < text_.size() ? text_[end] : '\0';
            if (end < text_.size() && InRange(final, 0x40, 0x7E))
                ++end;
            Count(parameters, final);
            at_ = end;
            return;
        }
        if (kind == ']' || kind == 'P' || kind == 'X' || kind == '^' || kind == '_') {
            std::size_t end = start + 1;
            while (end < text_.size() && text_[end] != kBell && text_[end] != '\n' &&
                   !(text_[end] == kEscape && end + 1 < text_.size() && text_[end + 1] == '\\'))
                ++end;
            const std::string_view body = text_.substr(start + 1, end - start - 1);
            ++(kind == ']' &&
                       (body.starts_with("0;") || body.starts_with("1;") || body.starts_with("2;"))
                   ? found_.titles
                   : found_.others);
            at_ = end < text_.size() && text_[end] == kBell   ? end + 1
                : end < text_.size() && text_[end] == kEscape ? end + 2
                                                              : end;
            return;
        }
        std::size_t end = start;
        while (end < text_.size() && InRange(text_[end], 0x20, 0x2F))
            ++end;
        ++found_.others;
        at_ = std::min(end + 1, text_.size());
    }

    void Count(std::string_view parameters, char final)
    {
        if (final == 'm')
            ++found_.colours;
        else if ((final == '~' && (parameters == "200" || parameters == "201")) ||
                 ((final == 'h' || final == 'l') && parameters == "?2004"))
            ++found_.pasteMarks;
        else
            ++found_.others;
    }

    // "[01;32m" or "[?2004h" whose escape a copy dropped.
    bool Remnant()
    {
        std::size_t end = at_ + 1;
        while (end < text_.size() &&
               (InRange(text_[end], '0', '9') || text_[end] == ';' || text_[end] == '?'))
            ++end;
        if (end >= text_.size())
            return false;
        const std::string_view parameters = text_.substr(at_ + 1, end - at_ - 1);
        const char final = text_[end];
        const bool colour = final == 'm' && parameters.find('?') == std::string_view::npos;
        const bool pasteMark = (final == 'h' || final == 'l') && parameters == "?2004";
        if (!colour && !pasteMark)
            return false;
        Count(parameters, final);
        at_ = end + 1;
        return true;
    }

    // A backspace takes back the character before it, all of its bytes.
    static void TakeBack(std::string& kept)
    {
        while (!kept.empty() && kept.back() != '\n') {
            const auto byte = static_cast<unsigned char>(kept.back());
            kept.pop_back();
            if ((byte & 0xC0) != 0x80)
                return;
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
    Escapes found_;
};

enum class LineKind { Blank, Own, Prompt, Logger, Fence, Other };

struct Line {
    std::string lead;        // the blanks and tabs before it
    std::string text;        // after them, without quote markers, tabs made blanks
    std::size_t indent = 0;  // columns before it, a tab taking kTabWidth
    LineKind kind = LineKind::Other;
    // Own: the first reader that knows it.
    std::size_t reader = 0;
    // A learner's words on an own line, taken away from its text, and the
    // line as it was written.
    std::string before;
    std::string after;
    std::string written;

    // The line without `columns` of its indentation; tabs left made blanks.
    std::string Unindented(std::size_t columns) const
    {
        std::size_t at = 0;
        for (std::size_t taken = 0; at < lead.size() && taken < columns; ++at)
            taken += lead[at] == '\t' ? kTabWidth : 1;
        return std::string(lead.size() - at, ' ') + text;
    }
};

bool IsBlank(std::string_view text)
{
    return text.find_first_not_of(' ') == std::string_view::npos;
}

// A terminal logger's or a shell transcript's own lines.
bool IsLoggerLine(std::string_view text)
{
    for (const std::string_view start :
         {"Script started on ", "Script done on ", "Windows PowerShell transcript ", "**********",
          "Transcript started, output file is ", "Transcript stopped"})
        if (text.starts_with(start))
            return true;
    return false;
}

bool IsFence(std::string_view trimmed)
{
    return trimmed.starts_with("```") || trimmed.starts_with("~~~");
}

std::string_view TrimmedBlanks(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') + 1 - first);
}

bool BeginsWord(std::string_view text, std::size_t at)
{
    return text[at] != ' ' && (at == 0 || text[at - 1] == ' ');
}

// The programs' own line and a learner's words around it on one line
// ("my output: Unsortiertes Array: ...", "... 9846784 (weird!)").
struct AmongWords {
    std::string own;
    std::string before;
    std::string after;
};

// Where one of the programs' lines stands among words on a line that is
// not theirs as a whole: from the first word that opens one of their lines
// to the longest run of words after it that is one of theirs. The words
// are taken only where none of them can be a piece of the output: what
// remains is a whole line, not a console's piece of one; the word before
// it is no line of theirs (a value, a piece of a text), and no word after
// it opens another. A remark after the line is a few words, so that a long
// line costs no more than a few readings of it.
std::optional<AmongWords> OwnLineAmongWords(std::string_view text, const OwnLines& own)
{
    constexpr std::size_t kMostRemarkWords = 8;
    std::size_t start = 0;
    while (start < text.size() && !(BeginsWord(text, start) && own.OpensLine(text.substr(start))))
        ++start;
    if (start == text.size())
        return std::nullopt;
    const std::string_view before = TrimmedBlanks(text.substr(0, start));
    if (!before.empty() && own.IsOwnLine(before.substr(before.rfind(' ') + 1)))
        return std::nullopt;
    // The words' ends after the start, the line's own end first.
    std::optional<std::size_t> end;
    std::size_t tried = 0;
    for (std::size_t at = text.size(); at > start && tried <= kMostRemarkWords && !end; --at) {
        if (text[at - 1] == ' ' || (at < text.size() && text[at] != ' '))
            continue;
        ++tried;
        if (own.IsOwnLine(text.substr(start, at - start)))
            end = at;
    }
    if (!end || !own.IsWholeLine(text.substr(start, *end - start)))
        return std::nullopt;
    const std::string_view after = TrimmedBlanks(text.substr(*end));
    if (before.empty() && after.empty())
        return std::nullopt;
    for (std::size_t at = 0; at < after.size(); ++at)
        if (BeginsWord(after, at) && own.OpensLine(after.substr(at)))
            return std::nullopt;
    return AmongWords{std::string(TrimmedBlanks(text.substr(start, *end - start))),
                      std::string(before), std::string(after)};
}

// What the line reads as once the markers that a copy puts before each of
// its lines are taken away: a mail reply's "> " (any number of levels),
// a viewer's no-break spaces and tabs.
struct Unmarked {
    std::vector<Line> lines;
    std::size_t quoteLevels = 0;
    std::size_t noBreakSpaces = 0;
    std::size_t tabs = 0;
    std::string fenceLanguage;
    std::size_t fences = 0;
};

// Takes the quote markers from the line's start, each with the blank after
// it, and says how many there were. Four blanks before a ">" make it a
// code block's, not a marker.
std::size_t TakeQuoteMarkers(std::string& text)
{
    constexpr std::size_t kMostBlanksBefore = 3;
    std::size_t at = 0;
    std::size_t levels = 0;
    std::size_t after = 0;
    for (;;) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t') &&
               at - after < kMostBlanksBefore)
            ++at;
        if (at >= text.size() || text[at] != '>')
            break;
        ++levels;
        ++at;
        if (at < text.size() && text[at] == ' ')
            ++at;
        after = at;
    }
    if (levels > 0)
        text.erase(0, after);
    return levels;
}

// The first reader that knows the line, if any.
std::optional<std::size_t> Knowing(std::string_view line, std::span<const OwnLines* const> readers,
                                   std::size_t from)
{
    for (std::size_t reader = from; reader < readers.size(); ++reader)
        if (readers[reader]->IsOwnLine(line))
            return reader;
    return std::nullopt;
}

// The line's kind: the first reader's own line before all else, as where
// it is the only one; a prompt or a logger's line before the others' own;
// last, one of any reader's lines among the learner's words.
void Classify(Line& line, std::span<const OwnLines* const> readers)
{
    const std::string& rest = line.text;
    std::optional<std::size_t> reader = Knowing(rest, readers.first(1), 0);
    if (!reader) {
        if (IsPromptLine(rest)) {
            line.kind = LineKind::Prompt;
            return;
        }
        if (IsLoggerLine(rest)) {
            line.kind = LineKind::Logger;
            return;
        }
        reader = Knowing(rest, readers, 1);
    }
    if (reader) {
        line.kind = LineKind::Own;
        line.reader = *reader;
        return;
    }
    for (std::size_t words = 0; words < readers.size(); ++words)
        if (auto among = OwnLineAmongWords(rest, *readers[words])) {
            line.kind = LineKind::Own;
            line.reader = words;
            line.written = std::move(line.text);
            line.text = std::move(among->own);
            line.before = std::move(among->before);
            line.after = std::move(among->after);
            return;
        }
}

// A line with words is the programs' only beside one of the same reader's
// lines without words, as where a learner wrote on the first or the last
// line of an output; a line apart (a question below the output that quotes
// one of its lines) is the learner's text.
void KeepWordsBesideOutput(std::vector<Line>& lines)
{
    const auto plain = [&lines](std::size_t at, std::size_t reader) {
        return at < lines.size() && lines[at].kind == LineKind::Own && lines[at].written.empty() &&
            lines[at].reader == reader;
    };
    for (std::size_t at = 0; at < lines.size(); ++at) {
        Line& line = lines[at];
        if (line.written.empty() || (at > 0 && plain(at - 1, line.reader)) ||
            plain(at + 1, line.reader))
            continue;
        line.kind = LineKind::Other;
        line.text = std::move(line.written);
        line.written.clear();
        line.before.clear();
        line.after.clear();
    }
}

Unmarked Unmark(const std::vector<std::string>& read, std::span<const OwnLines* const> readers)
{
    Unmarked unmarked;
    for (std::string text : read) {
        for (std::size_t at; (at = text.find(kNoBreakSpace)) != std::string::npos;) {
            text.replace(at, kNoBreakSpace.size(), 1, ' ');
            ++unmarked.noBreakSpaces;
        }
        unmarked.quoteLevels = std::max(unmarked.quoteLevels, TakeQuoteMarkers(text));
        Line line;
        line.indent = 0;
        std::size_t first = 0;
        for (; first < text.size() && (text[first] == ' ' || text[first] == '\t'); ++first)
            line.indent += text[first] == '\t' ? kTabWidth : 1;
        line.lead = text.substr(0, first);
        std::string rest = text.substr(first);
        unmarked.tabs += static_cast<std::size_t>(std::count(rest.begin(), rest.end(), '\t'));
        std::replace(rest.begin(), rest.end(), '\t', ' ');
        line.text = rest;
        if (IsBlank(rest)) {
            line.kind = LineKind::Blank;
            line.indent = 0;
            line.lead.clear();
            line.text.clear();
        } else if (IsFence(rest)) {
            line.kind = LineKind::Fence;
            ++unmarked.fences;
            const std::size_t name = rest.find_first_not_of("`~");
            if (unmarked.fenceLanguage.empty() && name != std::string::npos)
                unmarked.fenceLanguage = rest.substr(name, rest.find_last_not_of(' ') + 1 - name);
        } else {
            Classify(line, readers);
        }
        unmarked.lines.push_back(std::move(line));
    }
    KeepWordsBesideOutput(unmarked.lines);
    return unmarked;
}

// The runs, each its lines from its first own line to its last, all of one
// reader; a prompt between two own lines always ends a run, other lines
// between them are dropped.
class RunSplitter {
public:
    RunSplitter(const std::vector<Line>& lines, std::span<const OwnLines* const> readers)
        : lines_(lines), readers_(readers)
    {
    }

    std::vector<PastedRun> Split()
    {
        mine_.assign(lines_.size(), false);
        taken_.assign(lines_.size(), false);
        std::vector<PastedRun> runs;
        std::optional<std::size_t> first;
        std::size_t last = 0;
        std::size_t reader = 0;
        std::vector<std::string> sofar;
        bool promptSince = false;
        const auto close = [&] {
            if (first)
                runs.push_back(Made(*first, last, reader));
        };
        for (std::size_t at = 0; at < lines_.size(); ++at) {
            const Line& line = lines_[at];
            if (line.kind == LineKind::Prompt)
                promptSince = true;
            if (line.kind != LineKind::Own)
                continue;
            const std::string& trimmed = line.text;
            // Another reader's line that begins none of its lines (a
            // number a shell printed) does not end the run.
            const std::size_t whose = line.reader;
            if (first && whose != reader && !readers_[whose]->OpensLine(trimmed))
                continue;
            if (first &&
                (promptSince || whose != reader ||
                 readers_[reader]->BeginsAnotherRun(sofar, trimmed))) {
                close();
                first.reset();
                sofar.clear();
            }
            if (!first) {
                first = at;
                reader = whose;
            }
            last = at;
            mine_[at] = true;
            sofar.push_back(trimmed);
            promptSince = false;
        }
        close();
        return runs;
    }

    // The widest indentation taken away from a run, in columns, and
    // whether a tab made it.
    std::size_t Indentation() const { return indentation_; }
    bool IndentedByTab() const { return indentedByTab_; }
    // Whether the line is in a run's text.
    const std::vector<bool>& Taken() const { return taken_; }

private:
    PastedRun Made(std::size_t first, std::size_t last, std::size_t reader)
    {
        // A line with words before its own part has no indentation of
        // its own.
        const auto indented = [this](std::size_t at) {
            return mine_[at] && lines_[at].before.empty();
        };
        std::size_t indent = std::string::npos;
        for (std::size_t at = first; at <= last; ++at)
            if (indented(at))
                indent = std::min(indent, lines_[at].indent);
        if (indent == std::string::npos)
            indent = 0;
        if (indent > indentation_) {
            indentation_ = indent;
            for (std::size_t at = first; at <= last; ++at)
                if (indented(at) && lines_[at].indent == indent) {
                    indentedByTab_ = lines_[at].lead.starts_with('\t');
                    break;
                }
        }
        PastedRun run;
        run.firstLine = first;
        run.lastLine = last;
        run.reader = reader;
        for (std::size_t at = first; at <= last; ++at) {
            const Line& line = lines_[at];
            if (!mine_[at] && line.kind != LineKind::Blank) {
                ++run.dropped;
                continue;
            }
            taken_[at] = true;
            if (mine_[at])
                run.text += line.before.empty() ? line.Unindented(indent) : line.text;
            run.text += '\n';
        }
        return run;
    }

    const std::vector<Line>& lines_;
    std::span<const OwnLines* const> readers_;
    // Whether the line is one of a run's own lines.
    std::vector<bool> mine_;
    std::vector<bool> taken_;
    std::size_t indentation_ = 0;
    bool indentedByTab_ = false;
};

// The lines of other kinds, in a few words each.
std::vector<std::string> OtherLines(const std::vector<Line>& lines, const std::vector<bool>& taken)
{
    // A line that a reader knows but no run took is other text: a number
    // that a shell's command printed within another lesson's run.
    std::array<std::size_t, 6> counts{};
    for (std::size_t at = 0; at < lines.size(); ++at)
        if (at >= taken.size() || !taken[at])
            ++counts[static_cast<std::size_t>(lines[at].kind == LineKind::Own ? LineKind::Other
                                                                              : lines[at].kind)];
    std::vector<std::string> kinds;
    if (const std::size_t prompts = counts[static_cast<std::size_t>(LineKind::Prompt)])
        kinds.push_back(Plural(prompts, "shell prompt", "shell prompts"));
    if (const std::size_t logger = counts[static_cast<std::size_t>(LineKind::Logger)])
        kinds.push_back(Plural(logger,
                               "line of a terminal logger's or transcript's header and footer",
                               "lines of a terminal logger's or transcript's header and footer"));
    if (const std::size_t other = counts[static_cast<std::size_t>(LineKind::Other)])
        kinds.push_back(Plural(other, "line of other text", "lines of other text"));
    return kinds;
}

std::string EscapesTaken(const Escapes& escapes)
{
    std::vector<std::string> kinds;
    if (escapes.colours > 0)
        kinds.push_back(Plural(escapes.colours, "colour", "colours"));
    if (escapes.pasteMarks > 0)
        kinds.push_back(
            Plural(escapes.pasteMarks, "bracketed-paste mark", "bracketed-paste marks"));
    if (escapes.titles > 0)
        kinds.push_back(Plural(escapes.titles, "window title", "window titles"));
    if (escapes.others > 0)
        kinds.push_back(Plural(escapes.others, "other", "others"));
    return "took away the terminal's escape sequences (" + Listed(kinds) + ")";
}

// The learner's words taken away from the runs' lines, before them and
// after them, in a phrase each: "took away the words before the output on
// 2 lines (the first "my output:")".
std::vector<std::string> WordsTaken(const std::vector<Line>& lines, const std::vector<bool>& taken)
{
    std::vector<std::string> phrases;
    for (const auto& [words, where] :
         {std::pair{&Line::before, "before"}, std::pair{&Line::after, "after"}}) {
        std::size_t count = 0;
        const std::string* first = nullptr;
        for (std::size_t at = 0; at < lines.size(); ++at) {
            const std::string& said = lines[at].*words;
            if (at < taken.size() && taken[at] && !said.empty()) {
                ++count;
                if (first == nullptr)
                    first = &said;
            }
        }
        if (count > 0)
            phrases.push_back(std::string("took away the words ") + where + " the output on " +
                              Plural(count, "line", "lines") + " (" +
                              (count == 1 ? "" : "the first ") + "\"" + *first + "\")");
    }
    return phrases;
}

std::string FoundInstead(const std::vector<Line>& lines)
{
    const auto first = std::find_if(lines.begin(), lines.end(),
                                    [](const Line& line) { return line.kind != LineKind::Blank; });
    if (first == lines.end())
        return {};
    constexpr std::size_t kShown = 40;
    std::string shown = first->text.substr(0, kShown);
    if (first->text.size() > kShown)
        shown += "...";
    const std::vector<std::string> kinds = OtherLines(lines, {});
    return (kinds.empty() ? std::string() : Listed(kinds) + ", ") + "the first \"" + shown + "\"";
}

}  // namespace

bool BeginsWithoutBlanks(std::string_view line, std::string_view blankless)
{
    std::size_t at = 0;
    for (const char c : blankless) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        if (at == line.size() || line[at] != c)
            return false;
        ++at;
    }
    return true;
}

bool IsPromptLine(std::string_view line)
{
    // PowerShell: "PS C:\Users\lea> ..."; cmd: "C:\Users\lea>...".
    if (line.starts_with("PS ") && line.find('>') != std::string_view::npos)
        return true;
    if (line.size() >= 3 && std::isalpha(static_cast<unsigned char>(line[0])) != 0 &&
        line[1] == ':' && line[2] == '\\' && line.find('>') != std::string_view::npos)
        return true;
    // POSIX: "$ ...", "lea@host:~/threads$ ...", "root@host:/tmp# ...".
    const std::size_t sign = line.find_first_of("$#%");
    if (sign == std::string_view::npos || line.substr(0, sign).find(' ') != std::string_view::npos)
        return false;
    return sign + 1 == line.size() || line[sign + 1] == ' ';
}

PastedText FindRuns(std::string_view decoded, std::span<const OwnLines* const> readers)
{
    EscapeRemover remover(decoded);
    const std::string plain = remover.Remove();
    // The first reader reads every text; the others only one that may hold
    // their runs. `asked` holds the readers' places among them.
    std::vector<const OwnLines*> present;
    std::vector<std::size_t> asked;
    for (std::size_t reader = 0; reader < readers.size(); ++reader)
        if (reader == 0 || readers[reader]->MayHoldRuns(plain)) {
            present.push_back(readers[reader]);
            asked.push_back(reader);
        }
    const Unmarked unmarked = Unmark(ReadInTextMode(plain).lines, present);
    RunSplitter splitter(unmarked.lines, present);
    PastedText pasted;
    pasted.runs = splitter.Split();
    for (PastedRun& run : pasted.runs)
        run.reader = asked[run.reader];
    if (pasted.runs.empty()) {
        pasted.foundInstead = FoundInstead(unmarked.lines);
        return pasted;
    }
    std::vector<std::string>& changes = pasted.changes;
    if (remover.Found().Total() > 0)
        changes.push_back(EscapesTaken(remover.Found()));
    if (unmarked.quoteLevels > 0)
        changes.push_back("took away the quote markers of a mail reply (" +
                          Plural(unmarked.quoteLevels, "level", "levels") + ")");
    if (unmarked.fences > 0)
        changes.push_back(
            "took away the code fence" +
            (unmarked.fenceLanguage.empty() ? std::string() : " (" + unmarked.fenceLanguage + ")"));
    if (splitter.Indentation() > 0)
        changes.push_back("took away the indentation before each line (" +
                          (splitter.IndentedByTab()
                               ? std::string("a tab")
                               : Plural(splitter.Indentation(), "blank", "blanks")) +
                          ")");
    if (unmarked.noBreakSpaces > 0)
        changes.push_back("read " +
                          Plural(unmarked.noBreakSpaces, "no-break space", "no-break spaces") +
                          " as blanks");
    if (unmarked.tabs > 0)
        changes.push_back("read " + Plural(unmarked.tabs, "tab", "tabs") + " as blanks");
    const std::vector<std::string> words = WordsTaken(unmarked.lines, splitter.Taken());
    changes.insert(changes.end(), words.begin(), words.end());
    pasted.beyondConsoleCopy = !changes.empty() ||
        std::any_of(unmarked.lines.begin(), unmarked.lines.end(),
                    [](const Line& line) { return line.kind == LineKind::Logger; });
    const std::vector<std::string> others = OtherLines(unmarked.lines, splitter.Taken());
    if (!others.empty())
        changes.push_back("dropped what is not the output: " + Listed(others));
    return pasted;
}

}  // namespace racelab
