#include "console.h"

#include <charconv>
#include <cstdlib>
#include <string>

#include "os.h"

namespace runtime {

std::error_code DescriptorSink::Write(std::string_view bytes)
{
    return os::WriteAll(fd_, bytes.data(), bytes.size());
}

bool DescriptorSink::IsCharacterDevice() const
{
    return os::IsCharacterDevice(fd_);
}

namespace {

bool CarriageReturns(LineEnds lineEnds)
{
    return lineEnds == LineEnds::kCrLf || os::kLinesEndInCrLf;
}

}  // namespace

ConsoleBuffer::ConsoleBuffer(OutputSink& sink, bool unitBuffered, LineEnds lineEnds)
    : sink_(sink), unitBuffered_(unitBuffered), carriageReturns_(CarriageReturns(lineEnds))
{
}

void ConsoleBuffer::SetLineEnds(LineEnds lineEnds)
{
    carriageReturns_ = CarriageReturns(lineEnds);
}

void ConsoleBuffer::Insert(std::string_view text)
{
    for (const char byte : text) {
        if (byte == '\n' && carriageReturns_)
            Put('\r');
        Put(byte);
    }
    if (unitBuffered_)
        Flush();
}

void ConsoleBuffer::EndLine()
{
    Insert("\n");
    Flush();
}

void ConsoleBuffer::Put(char byte)
{
    if (used_ == kAreaSize)
        Flush();
    area_[used_++] = byte;
}

// The one place that writes: in the bad state the area is emptied without a
// write, and so every insertion after a failed write is dropped.
void ConsoleBuffer::Flush()
{
    if (used_ > 0 && !Bad())
        error_ = sink_.Write({area_, used_});
    used_ = 0;
}

ConsoleStream::ConsoleStream(OutputSink& sink, LineEnds lineEnds)
    : buffer_(sink, sink.IsCharacterDevice(), lineEnds)
{
}

ConsoleStream::~ConsoleStream()
{
    Flush();
}

ConsoleStream& ConsoleStream::operator<<(const char* text)
{
    std::lock_guard lock(mutex_);
    buffer_.Insert(text);
    return *this;
}

namespace {

// A number in decimal, as one insertion.
template <class Number>
void InsertNumber(std::mutex& mutex, ConsoleBuffer& buffer, Number value)
{
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    std::lock_guard lock(mutex);
    buffer.Insert({digits, static_cast<std::size_t>(end - digits)});
}

}  // namespace

ConsoleStream& ConsoleStream::operator<<(std::uint64_t value)
{
    InsertNumber(mutex_, buffer_, value);
    return *this;
}

ConsoleStream& ConsoleStream::operator<<(std::int64_t value)
{
    InsertNumber(mutex_, buffer_, value);
    return *this;
}

ConsoleStream& ConsoleStream::operator<<(ConsoleStream& (*manipulator)(ConsoleStream&))
{
    return manipulator(*this);
}

void ConsoleStream::EndLine()
{
    std::lock_guard lock(mutex_);
    buffer_.EndLine();
}

void ConsoleStream::SetLineEnds(LineEnds lineEnds)
{
    std::lock_guard lock(mutex_);
    buffer_.SetLineEnds(lineEnds);
}

std::string_view ConsoleStream::LineEnd()
{
    std::lock_guard lock(mutex_);
    return buffer_.LineEnd();
}

void ConsoleStream::Flush()
{
    std::lock_guard lock(mutex_);
    buffer_.Flush();
}

bool ConsoleStream::Bad()
{
    std::lock_guard lock(mutex_);
    return buffer_.Bad();
}

std::error_code ConsoleStream::Error()
{
    std::lock_guard lock(mutex_);
    return buffer_.Error();
}

ConsoleStream& endl(ConsoleStream& stream)
{
    stream.EndLine();
    return stream;
}

namespace {

constinit DescriptorSink standardOutput{1};
constinit DescriptorSink standardError{2};

// Destroyed at normal exit, before cout (the objects of one source file are
// destroyed in reverse order of definition): the last output goes out here,
// and a lost write must not end as a silent success.
struct StandardOutputCloser {
    StandardOutputCloser() = default;
    StandardOutputCloser(const StandardOutputCloser&) = delete;
    StandardOutputCloser& operator=(const StandardOutputCloser&) = delete;

    ~StandardOutputCloser()
    {
        cout.Flush();
        if (!cout.Bad())
            return;
        const std::string message = "Write error on standard output: " + cout.Error().message() +
            std::string(cout.LineEnd());
        standardError.Write(message);
        std::_Exit(1);
    }
};

}  // namespace

ConsoleStream cout{standardOutput};

namespace {
StandardOutputCloser closer;
}  // namespace

}  // namespace runtime
