#pragma once

#include "platform/winsock.h"

#include <QtGlobal>

#include <chrono>
#include <utility>

// Owns one socket and closes it when it goes. On Linux (where an ICMP echo
// handle is a descriptor too) it closes the descriptor itself rather than
// through closesocket(), so a socket still held after the library's last
// clean-up is not leaked; Windows closes its sockets at the last clean-up.
class TSocketHandle
{
public:
    TSocketHandle() = default;
    explicit TSocketHandle(winsock::SOCKET s) : FSocket(s) {}
    ~TSocketHandle() { Close(); }
    TSocketHandle(TSocketHandle &&other) noexcept : FSocket(other.Release()) {}
    TSocketHandle &operator=(TSocketHandle &&other) noexcept
    {
        if (this != &other) {
            Close();
            FSocket = other.Release();
        }
        return *this;
    }
    TSocketHandle(const TSocketHandle &) = delete;
    TSocketHandle &operator=(const TSocketHandle &) = delete;

    bool Valid() const { return FSocket != INVALID_SOCKET; }
    winsock::SOCKET Get() const { return FSocket; }
    // What QSocketNotifier watches.
    qintptr Native() const { return Valid() ? static_cast<qintptr>(FSocket) : -1; }
#ifndef _WIN32
    int Fd() const { return winsock::SocketFd(FSocket); }
#endif
    winsock::SOCKET Release() { return std::exchange(FSocket, INVALID_SOCKET); }
    void Close();

    enum class TWait { Read, Write };
    // Blocks the calling thread (never the window's) until the socket can be
    // read or written, at most `timeout`: false when that ran out. A wait
    // the system refuses counts as ready: the next call tells what failed.
    bool WaitReady(TWait what, std::chrono::milliseconds timeout) const;

private:
    winsock::SOCKET FSocket = INVALID_SOCKET;
};
