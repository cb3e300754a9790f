#include "platform/boundedfile.h"

#include <QDir>

#include <windows.h>

namespace platform {

namespace {

class THandle
{
public:
    explicit THandle(HANDLE handle) : FHandle(handle) {}
    ~THandle()
    {
        if (FHandle != INVALID_HANDLE_VALUE)
            ::CloseHandle(FHandle);
    }
    THandle(const THandle &) = delete;
    THandle &operator=(const THandle &) = delete;
    HANDLE Get() const { return FHandle; }

private:
    HANDLE FHandle;
};

} // namespace

std::optional<QByteArray> ReadBoundedFile(const QString &path, qint64 maxSize)
{
    // Others may go on writing, renaming or deleting it: what this handle
    // reads is what is checked. A directory does not open without backup
    // semantics.
    const THandle file(::CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()),
                                     GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // A disk file only: no pipe, console or device.
    if (file.Get() == INVALID_HANDLE_VALUE || ::GetFileType(file.Get()) != FILE_TYPE_DISK || maxSize < 0)
        return std::nullopt;
    QByteArray content(maxSize + 1, Qt::Uninitialized);
    qint64 got = 0;
    while (got < content.size()) {
        DWORD n = 0;
        if (!::ReadFile(file.Get(), content.data() + got, DWORD(content.size() - got), &n, nullptr))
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
