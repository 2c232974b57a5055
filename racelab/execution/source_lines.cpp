/*
 * Maps each step a worker takes to the source line that makes it, using the embedded source of the
 * workers and array helpers. Functions() extracts the named functions once into a static map.
 * SourceOf hands them out, and LineOf finds a line by its text or aborts. Locate turns a worker's
 * step number into a CodeLocation by counting through the step layout's segments: printed lines,
 * sort passes, or the multiply's announcement and doubling. WaitingAt moves a location up to the
 * guard line where a waiting worker stands.
 */
#include "execution/source_lines.h"

#include <cstdio>
#include <cstdlib>
#include <map>

#include "array_steps.h"
#include "printed_lines.h"
#include "step_layout.h"

extern const char* const kWorkersSource;
extern const char* const kArrayStepsSource;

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

// A function's lines: from its "template" line, or its signature, to the
// first closing brace in the first column after it.
Function Extract(std::string_view source, std::string_view name)
{
    Function function{std::string(name), {}};
    const auto lines = SplitLines(source);
    const std::string signature = "void " + std::string(name) + "(";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Only a line that begins with "void Name(" matches, so a call to the function inside
        // another body is skipped.
        if (lines[i].find(signature) != 0)
            continue;
        // A template line just above belongs to the function and becomes its first line.
        std::size_t first = i > 0 && lines[i - 1].starts_with("template") ? i - 1 : i;
        for (std::size_t k = first; k < lines.size(); ++k) {
            function.lines.push_back(lines[k]);
            // The first line that is only "}" ends the body; a name never found yields a Function
            // with no lines.
            if (lines[k] == "}")
                break;
        }
        break;
    }
    return function;
}

const std::map<std::string, Function, std::less<>>& Functions()
{
    // Built once, on first use, and shared by every later call.
    static const auto functions = [] {
        std::map<std::string, Function, std::less<>> all;
        for (const char* name : {"SortWork", "MultiplyWork"})
            all[name] = Extract(kWorkersSource, name);
        for (const char* name : {"PrintArray", "SortArray", "DoubleRandomElements"})
            all[name] = Extract(kArrayStepsSource, name);
        return all;
    }();
    return functions;
}

// The line of a function that holds the text; a source that no longer
// holds it is a fault that the tests catch, and here ends the program.
std::size_t LineOf(std::string_view function, std::string_view text)
{
    const Function& source = SourceOf(function);
    for (std::size_t i = 0; i < source.lines.size(); ++i)
        if (source.lines[i].find(text) != std::string::npos)
            return i;
    std::fprintf(stderr, "racelab: the workers' source has no line with %.*s in %.*s\n",
                 static_cast<int>(text.size()), text.data(), static_cast<int>(function.size()),
                 function.data());
    std::abort();
}

// kLineSteps is the step count of one PrintArray call: the prefix, three steps per element, then
// endl.
constexpr auto kLineSteps = static_cast<std::size_t>(steps::kPrintArray);

// The line of a worker's body that prints the line with this prefix.
std::size_t PrintLineOf(std::string_view body, std::string_view prefix)
{
    std::string call = "PrintArray(out, \"";
    call += prefix;
    call += "\", array);";
    return LineOf(body, call);
}

// A step of PrintArray: the prefix, then " ", the read and the value for
// each element, then endl.
CodeLocation Printing(std::size_t step)
{
    CodeLocation at;
    at.function = "PrintArray";
    if (step == 0) {
        at.line = LineOf("PrintArray", "out << szPrefix;");
        at.kind = Event::Insert;
    } else if (step + 1 == kLineSteps) {
        at.line = LineOf("PrintArray", "out << runtime::endl;");
        at.kind = Event::Insert;
    } else {
        at.line = LineOf("PrintArray", "out << \" \" << ReadElement(array, i);");
        // After the prefix, steps come in threes per element: insert the blank, read the element,
        // insert its value. For example, step 5 gives (5 - 1) % 3 == 1, a read.
        at.kind = (step - 1) % 3 == 1 ? Event::Read : Event::Insert;
    }
    return at;
}

}  // namespace

const Function& SourceOf(std::string_view name)
{
    // A static empty Function, so an unknown name still yields a valid reference with no lines.
    static const Function none;
    const auto& functions = Functions();
    const auto found = functions.find(name);
    return found == functions.end() ? none : found->second;
}

std::size_t StepsOf(Worker worker)
{
    return static_cast<std::size_t>(worker == Worker::Sort ? steps::kSort : steps::kMultiply);
}

CodeLocation WaitingAt(CodeLocation at, const std::vector<std::string_view>& guards)
{
    // The line of the function, at or above `line`, that names a guard.
    const auto guardAbove = [&](std::string_view name, std::size_t line) -> std::size_t {
        const Function& source = SourceOf(name);
        // Starting at line + 1 and testing with post-decrement visits line down to 0 without the
        // unsigned index wrapping.
        for (std::size_t i = line + 1; i-- > 0;)
            for (const std::string_view guard : guards)
                if (source.lines[i].find(guard) != std::string::npos)
                    return i;
        return source.lines.size();
    };
    if (const std::size_t line = guardAbove(at.function, at.line);
        line < SourceOf(at.function).lines.size()) {
        at.line = line;
    } else if (const std::size_t bodyLine = guardAbove(at.body, at.bodyLine);
               bodyLine < SourceOf(at.body).lines.size()) {
        // No guard in the step's function, so the location moves to the guard found in the
        // worker's body.
        at.function = at.body;
        at.line = bodyLine;
    }
    return at;
}

CodeLocation Locate(Worker worker, std::size_t step)
{
    CodeLocation at;
    if (worker == Worker::Sort) {
        const auto sortedLine = static_cast<std::size_t>(steps::kSortedLine);
        // The sort's first kLineSteps steps print the unsorted array. Steps from kSortedLine print
        // the sorted one, shifted back so Printing sees its own step count.
        if (step < kLineSteps) {
            at = Printing(step);
            at.bodyLine = PrintLineOf("SortWork", prefixes::kUnsorted);
        } else if (step >= sortedLine) {
            at = Printing(step - sortedLine);
            at.bodyLine = PrintLineOf("SortWork", prefixes::kSorted);
        } else {
            // Pass j: its comparison reads, then two reads and two writes
            // for the swap.
            int pass = 0;
            // Finds the pass holding the step: the last pass whose beginning is at or before it.
            while (step >= static_cast<std::size_t>(steps::SortPassBegin(pass + 1)))
                ++pass;
            const std::size_t left = step - static_cast<std::size_t>(steps::SortPassBegin(pass));
            // Each pass ends with four swap steps, two reads then two writes. The steps before
            // them are comparison reads alternating between next and min. With 6 comparisons, left
            // 3 reads min and left 7 is swap[1], a read.
            const auto comparisons = static_cast<std::size_t>(steps::SortPass(pass) - 4);
            at.function = "SortArray";
            at.bodyLine = LineOf("SortWork", "SortArray<Guards>(array);");
            const char* const swap[] = {
                "atIndex = ReadElement(array, iIndex);", "atMin = ReadElement(array, iMin);",
                "WriteElement(array, iIndex, atMin);", "WriteElement(array, iMin, atIndex);"};
            if (left < comparisons) {
                at.line = LineOf("SortArray",
                                 left % 2 == 0 ? "next = ReadElement(array, iNext);"
                                               : " min = ReadElement(array, iMin);");
                at.kind = Event::Read;
            } else {
                at.line = LineOf("SortArray", swap[left - comparisons]);
                at.kind = left - comparisons < 2 ? Event::Read : Event::Write;
            }
        }
        at.body = "SortWork";
        return at;
    }
    at.body = "MultiplyWork";
    const auto announcement = static_cast<std::size_t>(steps::kAnnouncement);
    const auto multipliedLine = static_cast<std::size_t>(steps::kMultipliedLine);
    // Before kAnnouncement, the multiply worker inserts its started text; that line serves as both
    // its function line and its body line.
    if (step < announcement) {
        at.function = "MultiplyWork";
        at.line = at.bodyLine =
            LineOf("MultiplyWork", "out << \"" + std::string(prefixes::kStarted) + "\"");
        at.kind = Event::Insert;
    } else if (step < multipliedLine) {
        at.function = "DoubleRandomElements";
        at.bodyLine = LineOf("MultiplyWork", "DoubleRandomElements<Guards>(array, random);");
        // From the announcement on, doubling alternates: even offsets read an element, odd offsets
        // write it back doubled.
        const bool read = (step - announcement) % 2 == 0;
        at.line = LineOf("DoubleRandomElements",
                         read ? "value = ReadElement(array, iIndex);"
                              : "WriteElement(array, iIndex, value * 2u);");
        at.kind = read ? Event::Read : Event::Write;
    } else {
        // Only function, line and kind are copied, so the body set above is kept.
        const CodeLocation printing = Printing(step - multipliedLine);
        at.function = printing.function;
        at.line = printing.line;
        at.kind = printing.kind;
        at.bodyLine = PrintLineOf("MultiplyWork", prefixes::kMultiplied);
    }
    return at;
}

}  // namespace racelab
