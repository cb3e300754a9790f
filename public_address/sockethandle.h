/*
 * Ties a socket's lifetime to one movable, non-copyable object, with INVALID_SOCKET marking the
 * empty state.
 */
#pragma once

#include "winsock.h"

#include <utility>

// Owns one socket of the socket library and closes it when it goes.
class TSocketHandle
{
public:
    TSocketHandle() = default;
    explicit TSocketHandle(winsock::SOCKET s) : FSocket(s) {}
    ~TSocketHandle() { Close(); }
    TSocketHandle(TSocketHandle &&other) noexcept : FSocket(other.Release()) {}
    TSocketHandle &operator=(TSocketHandle &&other) noexcept
    {
        // Without this test, moving a handle onto itself would close the socket it should keep.
        if (this != &other) {
            Close();
            FSocket = other.Release();
        }
        return *this;
    }
    TSocketHandle(const TSocketHandle &) = delete;
    TSocketHandle &operator=(const TSocketHandle &) = delete;

    bool Valid() const { return FSocket != winsock::INVALID_SOCKET; }
    winsock::SOCKET Get() const { return FSocket; }
    // The caller now has to close the socket; this handle is left empty.
    winsock::SOCKET Release() { return std::exchange(FSocket, winsock::INVALID_SOCKET); }
    void Close()
    {
        // Release() empties the handle first, so a repeated Close() does nothing.
        if (Valid())
            winsock::closesocket(Release());
    }

private:
    winsock::SOCKET FSocket = winsock::INVALID_SOCKET;
};
