#include "counting.h"

#include <cstddef>

#include "scan.h"
#include "text_file.h"

namespace {

// The plain path takes a block a stretch at a time, as the vector paths do
// (scan_body.h): a stretch without bytes 26, whose carriage returns are each
// followed by whitespace, is counted by loops of a shape that compilers turn
// into vector code for whatever processor they compile for, with carriage
// returns as whitespace, which there parts nothing that would not be parted
// anyway; any other, one byte at a time.
constexpr std::size_t kPlainStretch = 256;

// Whether a stretch holds a byte 26.
bool HoldsEnd(const unsigned char* stretch)
{
    unsigned char found = 0;
    for (std::size_t i = 0; i < kPlainStretch; ++i)
        found |= static_cast<unsigned char>(stretch[i] == 26);
    return found != 0;
}

// Whether a stretch may be counted with its carriage returns as whitespace:
// it holds no byte 26, and none of its carriage returns is followed by a
// word's byte or by the stretch's end. Text without carriage returns may.
bool CountsAsPlainText(const unsigned char* stretch)
{
    auto lost = static_cast<unsigned char>(stretch[0] == 26);
    for (std::size_t i = 1; i < kPlainStretch; ++i)
        lost |= static_cast<unsigned char>((stretch[i] == 26) |
                                           ((stretch[i - 1] == '\r') & !IsWordSpace(stretch[i])));
    return lost == 0 && stretch[kPlainStretch - 1] != '\r';
}

// Word starts at positions 1 to the end of a stretch: each is whitespace
// followed by a byte that is not (written without &&, whose branch keeps the
// loop from becoming vector code).
unsigned WordStartsInside(const unsigned char* stretch)
{
    unsigned char starts = 0;  // at most 255
    for (std::size_t i = 1; i < kPlainStretch; ++i)
        starts += static_cast<unsigned char>(IsWordSpace(stretch[i - 1]) > IsWordSpace(stretch[i]));
    return starts;
}

unsigned LineFeedsIn(const unsigned char* stretch)
{
    unsigned short lineFeeds = 0;
    for (std::size_t i = 0; i < kPlainStretch; ++i)
        lineFeeds += static_cast<unsigned short>(stretch[i] == '\n');
    return lineFeeds;
}

// One byte at a time from `at` to `end`; gives false at a byte 26.
bool WordsOneByOne(const unsigned char* bytes, std::size_t at, std::size_t end,
                   scan::WordScan& scan)
{
    // In locals: the compiler cannot tell that scan is none of the bytes.
    std::uint64_t starts = 0;
    bool inWord = scan.inWord;
    for (; at < end; ++at) {
        const unsigned char byte = bytes[at];
        if (byte == 26) {
            scan.kept = at;
            break;
        }
        const bool word = !IsWordSpace(byte);
        const bool kept = byte != '\r';
        starts += static_cast<unsigned>(kept & (word > inWord));
        inWord = kept ? word : inWord;
    }
    scan.starts += starts;
    scan.inWord = inWord;
    return at == end;
}

bool LinesOneByOne(const unsigned char* bytes, std::size_t at, std::size_t end,
                   scan::LineScan& scan)
{
    std::uint64_t lineFeeds = 0;
    for (; at < end; ++at) {
        if (bytes[at] == 26) {
            scan.kept = at;
            break;
        }
        lineFeeds += bytes[at] == '\n' ? 1 : 0;
    }
    scan.lineFeeds += lineFeeds;
    return at == end;
}

}  // namespace

namespace scan {

WordScan WordsPlain(const unsigned char* bytes, std::size_t size, bool inWord)
{
    WordScan scan;
    scan.kept = size;
    scan.inWord = inWord;
    std::size_t at = 0;
    for (; size - at >= kPlainStretch; at += kPlainStretch) {
        const unsigned char* stretch = bytes + at;
        if (!CountsAsPlainText(stretch)) {
            if (!WordsOneByOne(bytes, at, at + kPlainStretch, scan))
                return scan;
            continue;
        }
        scan.starts += (!IsWordSpace(stretch[0]) > scan.inWord ? 1 : 0) + WordStartsInside(stretch);
        scan.inWord = !IsWordSpace(stretch[kPlainStretch - 1]);
    }
    WordsOneByOne(bytes, at, size, scan);
    return scan;
}

LineScan LinesPlain(const unsigned char* bytes, std::size_t size)
{
    LineScan scan;
    scan.kept = size;
    std::size_t at = 0;
    for (; size - at >= kPlainStretch; at += kPlainStretch) {
        if (HoldsEnd(bytes + at)) {
            if (!LinesOneByOne(bytes, at, at + kPlainStretch, scan))
                return scan;
            continue;
        }
        scan.lineFeeds += LineFeedsIn(bytes + at);
    }
    LinesOneByOne(bytes, at, size, scan);
    return scan;
}

}  // namespace scan

namespace {

struct Passes {
    scan::WordPass words;
    scan::LinePass lines;
};

Passes PassesOf(CountingPath path)
{
    switch (path) {
#ifdef COUNTING_X86_PATHS
    case CountingPath::Sse2:
        return {scan::WordsSse2, scan::LinesSse2};
    case CountingPath::Avx2:
        return {scan::WordsAvx2, scan::LinesAvx2};
    case CountingPath::Avx512:
        return {scan::WordsAvx512, scan::LinesAvx512};
#endif
    default:
        return {scan::WordsPlain, scan::LinesPlain};
    }
}

X86Features ThisProcessor()
{
    X86Features features;
#ifdef COUNTING_X86_PATHS
    __builtin_cpu_init();
    // The AVX passes also use POPCNT and BMI1, which come with AVX2 in
    // every processor known, but are asked for all the same.
    const bool bits = __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi");
    features.sse2 = __builtin_cpu_supports("sse2");
    features.avx2 = __builtin_cpu_supports("avx2") && bits;
    features.avx512 =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && bits;
#endif
    return features;
}

const unsigned char* Bytes(std::string_view text)
{
    return reinterpret_cast<const unsigned char*>(text.data());
}

}  // namespace

const char* PathName(CountingPath path)
{
    switch (path) {
    case CountingPath::Plain:
        return "plain";
    case CountingPath::Sse2:
        return "SSE2";
    case CountingPath::Avx2:
        return "AVX2";
    case CountingPath::Avx512:
        return "AVX-512";
    }
    return "?";
}

CountingPath FastestPath(const X86Features& features)
{
    CountingPath fastest = CountingPath::Plain;
#ifdef COUNTING_X86_PATHS
    if (features.sse2)
        fastest = CountingPath::Sse2;
    if (features.avx2)
        fastest = CountingPath::Avx2;
    if (features.avx512)
        fastest = CountingPath::Avx512;
#endif
    return fastest;
}

std::vector<CountingPath> AvailablePaths()
{
    std::vector<CountingPath> paths;
    const CountingPath fastest = FastestPath();
    for (const CountingPath path :
         {CountingPath::Plain, CountingPath::Sse2, CountingPath::Avx2, CountingPath::Avx512}) {
        if (path <= fastest)
            paths.push_back(path);
    }
    return paths;
}

CountingPath FastestPath()
{
    static const CountingPath fastest = FastestPath(ThisProcessor());
    return fastest;
}

bool WordCounter::Feed(std::string_view bytes)
{
    if (ended_)
        return false;
    const scan::WordScan scan = PassesOf(path_).words(Bytes(bytes), bytes.size(), inWord_);
    words_ += scan.starts;
    inWord_ = scan.inWord;
    ended_ = scan.kept < bytes.size();
    return !ended_;
}

bool LineCounter::Feed(std::string_view bytes)
{
    if (ended_)
        return false;
    const scan::LineScan scan = PassesOf(path_).lines(Bytes(bytes), bytes.size());
    lineFeeds_ += scan.lineFeeds;
    // Whether a line is open is decided by the last byte kept that is no
    // carriage return; a block of carriage returns alone leaves it as it was.
    for (std::size_t i = scan.kept; i > 0; --i) {
        if (bytes[i - 1] != '\r') {
            openLine_ = bytes[i - 1] != '\n';
            break;
        }
    }
    ended_ = scan.kept < bytes.size();
    return !ended_;
}

namespace {

template <class Counter>
std::uint64_t CountAll(runtime::TextFile& is, CountingPath path)
{
    Counter counter(path);
    for (auto bytes = is.ReadRawBlock(); !bytes.empty() && counter.Feed(bytes);
         bytes = is.ReadRawBlock()) {
    }
    return counter.Count();
}

}  // namespace

std::uint64_t CountWords(runtime::TextFile& is, CountingPath path)
{
    return CountAll<WordCounter>(is, path);
}

std::uint64_t CountLines(runtime::TextFile& is, CountingPath path)
{
    return CountAll<LineCounter>(is, path);
}
