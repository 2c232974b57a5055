// What racelab puts on a console's cells and reads back from them: play's
// screen laid out and drawn with terminal sequences, and a program's output
// recovered from the screen it wrote to.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cli/console_frame.h"
#include "launch/console_text.h"

namespace {

using namespace racelab;

// The grid's characters, row by row, and its colours as one letter a cell:
// '.' plain, 's' the sort, 'm' multiply, 'k' marked.
std::vector<std::string> Characters(const CellGrid& grid)
{
    std::vector<std::string> rows(grid.Height());
    for (std::size_t row = 0; row < grid.Height(); ++row)
        for (std::size_t column = 0; column < grid.Width(); ++column)
            rows[row] += grid.At(column, row).character;
    return rows;
}

std::vector<std::string> Colours(const CellGrid& grid)
{
    const std::map<Colour, char> letters{{Colour::Plain, '.'},
                                         {Colour::Thread1, 's'},
                                         {Colour::Thread2, 'm'},
                                         {Colour::Marked, 'k'}};
    std::vector<std::string> rows(grid.Height());
    for (std::size_t row = 0; row < grid.Height(); ++row)
        for (std::size_t column = 0; column < grid.Width(); ++column)
            rows[row] += letters.at(grid.At(column, row).colour);
    return rows;
}

// Lines and spans that do not fit are cut at the console's edges; a
// character that would move the cursor shows as '?'.
TEST(CellGridTest, LaysTheScreenOutWithinTheConsole)
{
    const Screen screen{
        {"sort", {{0, 4, Colour::Thread1}}},
        {"a line longer than the console", {{2, 40, Colour::Marked}}},
        {"tab\there", {{5, 3, Colour::Thread2}}},
        {"", {}},
        {"below the bottom row", {{0, 5, Colour::Thread1}}},
    };
    const CellGrid grid(screen, 10, 4);
    EXPECT_EQ(Characters(grid),
              (std::vector<std::string>{"sort      ", "a line lon", "tab?here  ", "          "}));
    EXPECT_EQ(Colours(grid),
              (std::vector<std::string>{"ssss......", "..kkkkkkkk", "..........", ".........."}));
}

// A terminal of the given size with an old screen on it, on which the
// sequences are drawn: a cell keeps its character and the rendition it was
// written or erased with. As at a real terminal, the cursor stays on the
// last column once it is written, and the next character would wrap. Only
// what TerminalSequences may send is known to it; anything else, or a
// character that would wrap, fails the test.
class Terminal {
public:
    Terminal(std::size_t width, std::size_t height)
        : width_(width), characters_(height, std::string(width, '#')),
          renditions_(height, std::vector<std::string>(width, "old"))
    {
    }

    void Draw(const std::string& sequences)
    {
        for (std::size_t at = 0; at < sequences.size();) {
            if (sequences[at] != '\x1b') {
                ASSERT_FALSE(wrapping_) << "written past the right edge at " << at;
                characters_.at(row_)[column_] = sequences[at];
                renditions_.at(row_)[column_] = rendition_;
                wrapping_ = column_ + 1 == width_;
                column_ += wrapping_ ? 0 : 1;
                ++at;
                continue;
            }
            ASSERT_EQ(sequences.compare(at, 2, "\x1b["), 0) << "at " << at;
            const std::size_t end = sequences.find_first_of("HmK", at + 2);
            ASSERT_NE(end, std::string::npos) << "at " << at;
            const std::string parameters = sequences.substr(at + 2, end - at - 2);
            switch (sequences[end]) {
            case 'H':
                row_ = std::stoul(parameters) - 1;
                column_ = std::stoul(parameters.substr(parameters.find(';') + 1)) - 1;
                wrapping_ = false;
                break;
            case 'm':
                ASSERT_TRUE(parameters.starts_with('0')) << "a rendition not from the plain one";
                rendition_ = parameters;
                break;
            default:
                ASSERT_TRUE(parameters.empty());
                for (std::size_t column = column_; column < width_; ++column) {
                    characters_.at(row_)[column] = ' ';
                    renditions_.at(row_)[column] = rendition_;
                }
            }
            at = end + 1;
        }
    }

    const std::vector<std::string>& Characters() const { return characters_; }
    const std::string& Rendition(std::size_t column, std::size_t row) const
    {
        return renditions_[row][column];
    }
    const std::string& Current() const { return rendition_; }

private:
    std::size_t width_;
    std::size_t row_ = 0;
    std::size_t column_ = 0;
    bool wrapping_ = false;
    std::string rendition_ = "0";
    std::vector<std::string> characters_;
    std::vector<std::vector<std::string>> renditions_;
};

// Drawn over an old screen, the sequences leave exactly the grid: every
// character, each colour in a rendition of its own and plain cells plain,
// nothing past a row's end, even where a row is full to its last column.
TEST(TerminalSequencesTest, DrawTheGridOverWhateverWasThere)
{
    const std::vector<Screen> screens{
        {{"", {}}},
        {{"racelab play", {{0, 12, Colour::Title}}}, {"> marked", {{0, 8, Colour::Marked}}}},
        {{"sort and multiply", {{0, 4, Colour::Thread1}, {9, 17, Colour::Thread2}}},
         {"full to the edge!!", {{0, 4, Colour::Damage}, {5, 18, Colour::Lock}}},
         {"dim", {{0, 3, Colour::Dim}}}},
        {{"coloured blanks", {{8, 18, Colour::Marked}}}, {"", {}}, {"last row full here", {}}},
    };
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.front().text);
        const CellGrid grid(screen, 18, 3);
        Terminal terminal(18, 3);
        terminal.Draw(TerminalSequences(grid));
        EXPECT_EQ(terminal.Characters(), ::Characters(grid));
        EXPECT_EQ(terminal.Current(), "0");
        std::map<Colour, std::string> renditions{{Colour::Plain, "0"}};
        std::map<std::string, Colour> colours{{"0", Colour::Plain}};
        for (std::size_t row = 0; row < 3; ++row)
            for (std::size_t column = 0; column < 18; ++column) {
                const Colour colour = grid.At(column, row).colour;
                const std::string& rendition = terminal.Rendition(column, row);
                EXPECT_EQ(renditions.emplace(colour, rendition).first->second, rendition)
                    << "row " << row << ", column " << column;
                EXPECT_EQ(colours.emplace(rendition, colour).first->second, colour)
                    << "row " << row << ", column " << column;
            }
    }
}

// One row of a console's screen: the text written, the rest unwritten.
std::wstring Row(const std::wstring& written, std::size_t width)
{
    return written + std::wstring(width - written.size(), kUnwritten);
}

// What a console keeps of an output comes back as it was printed, line ends
// and blanks included; what it does not keep is refused, not guessed.
TEST(ConsoleTextTest, ReadsBackWhatTheProgramWroteOrRefuses)
{
    constexpr std::size_t kWidth = 8;
    const struct {
        const char* what;
        std::vector<std::wstring> rows;  // down to the cursor's row
        std::size_t cursorColumn;
        bool readBack;
        std::wstring text;
    } cases[] = {
        {"nothing printed", {L""}, 0, true, L""},
        {"a line and its end", {L"ab", L""}, 0, true, L"ab\r\n"},
        {"blanks at a line's end, an empty line, no last line end",
         {L"gest: ", L"", L" 1 2 "},
         5,
         true,
         L"gest: \r\n\r\n 1 2 "},
        {"a line as wide as the console", {L"abcdefgh", L""}, 0, false, L""},
        {"cells passed over",
         {L"a\xE000"
          L"b",
          L""},
         0,
         false,
         L""},
        {"a lone carriage return at the end", {L"abc"}, 0, false, L""},
        {"down to the bottom row, where it may have scrolled",
         {L"1", L"2", L"3", L""},
         0,
         false,
         L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ConsoleRows screen;
        screen.width = kWidth;
        screen.height = 4;
        for (const std::wstring& row : c.rows)
            screen.rows.push_back(Row(row, kWidth));
        screen.cursorColumn = c.cursorColumn;
        screen.cursorRow = c.rows.size() - 1;
        const WrittenText written = ReadBack(screen);
        EXPECT_EQ(written.refusal == nullptr, c.readBack) << written.refusal;
        EXPECT_EQ(written.text, c.text);
    }
}

}  // namespace
