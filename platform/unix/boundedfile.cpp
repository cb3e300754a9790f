/*
 * Reads a regular file whole, or gives nothing when it cannot be read or holds more than `maxSize`
 * bytes. TFd owns the descriptor, so every return closes it.
 */
#include "platform/boundedfile.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

class TFd
{
public:
    explicit TFd(int fd) : FFd(fd) {}
    ~TFd()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TFd(const TFd &) = delete;
    TFd &operator=(const TFd &) = delete;
    int Get() const { return FFd; }

private:
    int FFd;
};

} // namespace

std::optional<QByteArray> ReadBoundedFile(const QString &path, qint64 maxSize)
{
    // Non-blocking: opening a FIFO for reading would wait for a writer.
    // No controlling terminal from a terminal device.
    const TFd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat info {};
    // Tested on the open descriptor, so the file checked is the file read; a negative limit must
    // not reach the buffer size.
    if (fd.Get() < 0 || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) || maxSize < 0)
        return std::nullopt;
    // The extra byte reveals a longer file: with a limit of 10, reading 11 bytes means too long,
    // 10 passes.
    QByteArray content(maxSize + 1, Qt::Uninitialized);
    qint64 got = 0;
    while (got < content.size()) {
        const ssize_t n = ::read(fd.Get(), content.data() + got, std::size_t(content.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        got += n;
    }
    if (got > maxSize)
        return std::nullopt;
    content.truncate(got);
    return content;
}

} // namespace platform
