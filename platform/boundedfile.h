#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace platform {

// The whole content of the regular file at `path` when it holds at most
// `maxSize` bytes; nothing for a missing or unreadable file, anything but a
// regular file (a FIFO, a device, a directory) and a longer file. One open
// handle is checked and read, and never more than maxSize + 1 bytes of it:
// a file swapped or grown meanwhile cannot slip past the check, and a size
// the file system misstates (0 for /proc files) does not count.
std::optional<QByteArray> ReadBoundedFile(const QString &path, qint64 maxSize);

} // namespace platform
