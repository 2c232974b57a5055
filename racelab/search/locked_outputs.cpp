/*
 * Builds the set of whole outputs that the lock allows, and explains why some other text is not
 * among them. Line and Join turn a prefix and values into insertion pieces and concatenate them.
 * LockedOutputs builds the set once: the multiply-first text, plus the sort's two lines with the
 * start text and its line end placed between any of their pieces, followed by the multiply line.
 * WhyTheLockForbids checks a text against that set. It names either a multiply line begun inside
 * the sort's block, or the first point where the text leaves every allowed output.
 */
#include "search/locked_outputs.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace racelab {

namespace {

using Values = std::array<std::uint32_t, 10>;

const Values kInitial{345, 765, 23, 123, 465, 67, 8, 1202, 233, 654};
const Values kSortedInitial{8, 23, 67, 123, 233, 345, 465, 654, 765, 1202};
const Values kDoubledAfterSort{32768,  94208,   137216, 15744,  14912,
                               706560, 1904640, 83712,  391680, 9846784};
const Values kDoubledFirst{1413120, 3133440, 47104,  15744,  29760,
                           137216,  32768,   153856, 119296, 5357568};
const Values kSortedDoubled{15744,  29760,  32768,   47104,   119296,
                            137216, 153856, 1413120, 3133440, 5357568};

const char* const kLineEnd = "\r\n";
const char* const kStarted = "MultiplyThread gestartet: ";

// A printed line as its insertions: the prefix, " " and each value, the end.
std::vector<std::string> Line(const char* prefix, const Values& values)
{
    // Pieces stay separate, not joined, so that LockedOutputs can insert the start text and a line
    // end between any two of them.
    std::vector<std::string> insertions{prefix};
    for (const std::uint32_t value : values) {
        insertions.emplace_back(" ");
        insertions.push_back(std::to_string(value));
    }
    insertions.emplace_back(kLineEnd);
    return insertions;
}

std::string Join(const std::vector<std::vector<std::string>>& parts)
{
    std::string text;
    for (const auto& part : parts)
        for (const auto& insertion : part)
            text += insertion;
    return text;
}

}  // namespace

std::string SortFirstOutput()
{
    return Join({Line("Unsortiertes Array: ", kInitial),
                 Line("Sortiertes Array: ", kSortedInitial),
                 {kStarted, kLineEnd},
                 Line("Array (Multiply): ", kDoubledAfterSort)});
}

std::string MultiplyFirstOutput()
{
    return Join({{kStarted, kLineEnd},
                 Line("Array (Multiply): ", kDoubledFirst),
                 Line("Unsortiertes Array: ", kDoubledFirst),
                 Line("Sortiertes Array: ", kSortedDoubled)});
}

const std::set<std::string>& LockedOutputs()
{
    static const std::set<std::string> outputs = [] {
        // The multiply-first text is one member; every other member puts the sort's two lines
        // first and the multiply line last.
        std::set<std::string> all{MultiplyFirstOutput()};
        std::vector<std::string> sortBlock = Line("Unsortiertes Array: ", kInitial);
        const auto sorted = Line("Sortiertes Array: ", kSortedInitial);
        sortBlock.insert(sortBlock.end(), sorted.begin(), sorted.end());
        const auto multiplyBlock = Line("Array (Multiply): ", kDoubledAfterSort);
        // Each Line gives 22 pieces (the prefix, ten blank-and-value pairs, the line end), so n is
        // 44. The loops then build 45 × 46 / 2 = 1035 placements.
        const std::size_t n = sortBlock.size();
        for (std::size_t started = 0; started <= n; ++started) {
            for (std::size_t lineEnd = started; lineEnd <= n; ++lineEnd) {
                std::vector<std::string> insertions = sortBlock;
                // The line end goes in first, at lineEnd ≥ started. Inserting kStarted afterwards
                // at started places it before the line end, and when started equals lineEnd the
                // two are adjacent.
                insertions.insert(insertions.begin() + static_cast<std::ptrdiff_t>(lineEnd),
                                  kLineEnd);
                insertions.insert(insertions.begin() + static_cast<std::ptrdiff_t>(started),
                                  kStarted);
                all.insert(Join({insertions, multiplyBlock}));
            }
        }
        return all;
    }();
    return outputs;
}

// Carriage returns are dropped and line feeds written as backslash-n, so a quoted text fits on one
// line of a message.
std::string Shown(std::string_view text)
{
    std::string shown;
    for (const char c : text) {
        if (c == '\r')
            continue;
        shown += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    return "\"" + shown + "\"";
}

std::optional<std::string> WhyTheLockForbids(std::string_view text)
{
    const auto& allowed = LockedOutputs();
    // A text in the allowed set gets no reason.
    if (allowed.count(std::string(text)) > 0)
        return std::nullopt;
    const std::size_t unsorted = text.find("Unsortiertes Array: ");
    // When unsorted is npos the offset wraps to 0, but the npos test below still rejects that
    // case.
    const std::size_t sorted = text.find("Sortiertes Array: ", unsorted + 1);
    const std::size_t multiplied = text.find("Array (Multiply): ");
    if (unsorted != std::string_view::npos && sorted != std::string_view::npos &&
        multiplied != std::string_view::npos && unsorted < multiplied && multiplied < sorted)
        return std::string("its \"Array (Multiply): \" line begins between the sort's two lines, "
                           "and the lock keeps the doublings and that line wholly before or "
                           "wholly after the sort's block");

    // The allowed outputs that share the longest beginning with the text
    // are its neighbours in their order.
    const std::string key(text);
    std::size_t common = 0;
    const auto shared = [&](const std::string& output) {
        return static_cast<std::size_t>(
            std::mismatch(key.begin(), key.end(), output.begin(), output.end()).first -
            key.begin());
    };
    // The allowed output that shares the longest beginning with key sits next to the position
    // lower_bound returns, so only it and its predecessor are measured.
    const auto after = allowed.lower_bound(key);
    if (after != allowed.end())
        common = shared(*after);
    if (after != allowed.begin())
        common = std::max(common, shared(*std::prev(after)));
    std::vector<std::string> goOn;
    // Gathers distinct continuations of up to 12 characters from every allowed output that shares
    // the first common characters. Outputs that end exactly there add nothing.
    for (const std::string& output : allowed) {
        if (output.compare(0, common, key, 0, common) != 0 || output.size() <= common)
            continue;
        std::string next = output.substr(common, std::min<std::size_t>(12, output.size() - common));
        if (std::find(goOn.begin(), goOn.end(), next) == goOn.end())
            goOn.push_back(next);
    }
    // "after ... "1202MultiplyThread gestartet: \n", every output that the
    // lock allows goes on with "\nArray (Mul", and this text with ..."
    std::string because;
    // At most the last 30 shared characters are quoted, with "... " marking a cut. With common at
    // 0, the whole "after" clause is left out.
    const std::size_t shown = std::min<std::size_t>(common, 30);
    if (common > 0)
        because = "after " + std::string(common > shown ? "... " : "") +
            Shown(text.substr(common - shown, shown)) + ", ";
    because += "every output that the lock allows goes on with " +
        Shown(goOn.empty() ? std::string() : goOn.front());
    if (goOn.size() > 1)
        because += " or " + Shown(goOn[1]);
    if (goOn.size() > 2)
        because += " or another";
    return because + ", and this text with " +
        (common >= text.size()
             ? std::string("nothing more")
             : Shown(text.substr(common, std::min<std::size_t>(12, text.size() - common))));
}

}  // namespace racelab
