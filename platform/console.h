#pragma once

// Console output as the programs see it: `runtime::cout << ... << endl`.
//
// Output is text mode: every line feed goes out as CR LF, unless the stream
// is told to end its lines as the system does. On a character
// device the stream is unit-buffered (each insertion is written at once);
// otherwise bytes collect in a 512-byte area that goes out when full, at each
// endl and at normal exit. Each insertion takes the stream's lock, so one
// insertion is never split by another thread's text, while two threads'
// lines may still mix between insertions. A failed write puts the stream in
// its bad state and later insertions are dropped.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace runtime {

// How a stream ends its lines: with CR LF, as text mode writes a line feed
// on every system (the programs' output), or as the system's own text files
// do, a line feed alone on POSIX systems and CR LF on Windows.
enum class LineEnds { kCrLf, kSystem };

// Where console bytes go, after the CR LF translation.
class OutputSink {
public:
    virtual std::error_code Write(std::string_view bytes) = 0;
    virtual bool IsCharacterDevice() const = 0;

protected:
    ~OutputSink() = default;
};

// A sink that writes to a file descriptor.
class DescriptorSink final : public OutputSink {
public:
    constexpr explicit DescriptorSink(int fd) : fd_(fd) {}
    std::error_code Write(std::string_view bytes) override;
    bool IsCharacterDevice() const override;

private:
    int fd_;
};

// The output area and its translation, without a lock of its own.
class ConsoleBuffer {
public:
    static constexpr std::size_t kAreaSize = 512;

    ConsoleBuffer(OutputSink& sink, bool unitBuffered, LineEnds lineEnds = LineEnds::kCrLf);
    void SetLineEnds(LineEnds lineEnds);
    // What a line feed becomes.
    std::string_view LineEnd() const { return carriageReturns_ ? "\r\n" : "\n"; }

    // One insertion: translated, stored, and written out when the area is
    // full or the buffer is unit-buffered. Dropped in the bad state.
    void Insert(std::string_view text);
    // A line feed, then Flush().
    void EndLine();
    void Flush();

    bool Bad() const { return static_cast<bool>(error_); }
    // The first write's error that put the buffer in its bad state.
    std::error_code Error() const { return error_; }

private:
    void Put(char byte);

    OutputSink& sink_;
    bool unitBuffered_;
    bool carriageReturns_;
    std::size_t used_ = 0;
    std::error_code error_;
    char area_[kAreaSize];
};

// The thread-safe stream over a ConsoleBuffer, unit-buffered when the sink
// is a character device.
class ConsoleStream {
public:
    explicit ConsoleStream(OutputSink& sink, LineEnds lineEnds = LineEnds::kCrLf);
    ConsoleStream(const ConsoleStream&) = delete;
    ConsoleStream& operator=(const ConsoleStream&) = delete;
    ~ConsoleStream();

    ConsoleStream& operator<<(const char* text);
    // Decimal, no leading zeros, a minus sign before a negative value.
    ConsoleStream& operator<<(std::uint64_t value);
    ConsoleStream& operator<<(std::int64_t value);
    // Any other integer but a character or a truth value, as one of the
    // two above.
    template <std::integral Integer>
    requires(!std::same_as<Integer, bool> && !std::same_as<Integer, char> &&
             !std::same_as<Integer, std::uint64_t> &&
             !std::same_as<Integer, std::int64_t>) ConsoleStream&
    operator<<(Integer value)
    {
        if constexpr (std::is_signed_v<Integer>)
            return *this << static_cast<std::int64_t>(value);
        else
            return *this << static_cast<std::uint64_t>(value);
    }
    ConsoleStream& operator<<(ConsoleStream& (*manipulator)(ConsoleStream&));

    // A line feed, then the output area goes out, under one lock.
    void EndLine();
    // From now on; what is in the output area was translated already.
    void SetLineEnds(LineEnds lineEnds);
    std::string_view LineEnd();
    void Flush();
    bool Bad();
    std::error_code Error();

private:
    std::mutex mutex_;
    ConsoleBuffer buffer_;
};

ConsoleStream& endl(ConsoleStream& stream);

// Standard output. At normal exit it is flushed; if any of its output was
// lost, a message goes to standard error and the exit status becomes 1.
extern ConsoleStream cout;

}  // namespace runtime
