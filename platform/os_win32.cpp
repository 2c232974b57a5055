#include "os.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <winerror.h>

// The C runtime would expand wildcards in the command line before main();
// the programs take their arguments as given.
extern "C" {
int _dowildcard = 0;
}

namespace {

// The console output buffer writes its own CR LF pairs, and the abnormal
// exit its own message: the C runtime must not translate line feeds again.
struct BinaryStandardStreams {
    BinaryStandardStreams()
    {
        _setmode(1, _O_BINARY);
        _setmode(2, _O_BINARY);
    }
} binaryStandardStreams;

// A write to a pipe whose reader has gone fails with ERROR_NO_DATA, which the
// C runtime turns into EINVAL; the user is better told of a broken pipe.
std::error_code WriteError()
{
    if (errno == EINVAL && _doserrno == ERROR_NO_DATA)
        return std::make_error_code(std::errc::broken_pipe);
    return {errno, std::generic_category()};
}

// The C runtime's read and write take at most INT_MAX bytes at a time.
unsigned ChunkSize(std::size_t size)
{
    return size > INT_MAX ? INT_MAX : static_cast<unsigned>(size);
}

}  // namespace

namespace os {

const bool kLinesEndInCrLf = true;

bool IsCharacterDevice(int fd)
{
    return _isatty(fd) != 0;
}

std::error_code WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const int written = _write(fd, data, ChunkSize(size));
        if (written < 0)
            return WriteError();
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return {};
}

int OpenForReading(const char* name)
{
    int fd = -1;
    if (_sopen_s(&fd, name, _O_RDONLY | _O_BINARY, _SH_DENYNO, 0) != 0)
        return -1;
    struct _stat64 info {};
    if (_fstat64(fd, &info) != 0 || (info.st_mode & _S_IFMT) == _S_IFDIR) {
        _close(fd);
        return -1;
    }
    return fd;
}

long long Read(int fd, char* data, std::size_t size)
{
    return _read(fd, data, ChunkSize(size));
}

void Close(int fd)
{
    _close(fd);
}

}  // namespace os
