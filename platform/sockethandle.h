#pragma once

#include "winsock.h"

#include <utility>

// Owns one socket (or ICMP echo handle: both are a descriptor underneath) and
// closes it when it goes. It closes the descriptor itself rather than through
// closesocket(), so a socket still held after the library's last clean-up is
// not leaked.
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

    bool Valid() const { return FSocket != winsock::INVALID_SOCKET; }
    winsock::SOCKET Get() const { return FSocket; }
    int Fd() const { return winsock::SocketFd(FSocket); }
    winsock::SOCKET Release() { return std::exchange(FSocket, winsock::INVALID_SOCKET); }
    void Close();

private:
    winsock::SOCKET FSocket = winsock::INVALID_SOCKET;
};
