#pragma once

// A DNS server that never answers: a UDP socket bound to port 53 of a
// loopback address, whose datagrams nobody reads. The resolver's questions
// queue up there, so a test can count them afterwards.

#include "tests/support/netns.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace silentdns {

inline constexpr char Address[] = "127.0.0.77";

class Server
{
public:
    Server()
    {
        FSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(53);
        ::inet_pton(AF_INET, Address, &at.sin_addr);
        if (FSocket >= 0 && ::bind(FSocket, reinterpret_cast<const sockaddr *>(&at), sizeof at) != 0) {
            ::close(FSocket);
            FSocket = -1;
        }
    }
    ~Server()
    {
        if (FSocket >= 0)
            ::close(FSocket);
    }
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;

    bool Listening() const { return FSocket >= 0; }

    // The questions that arrived since the last call, as raw datagrams.
    QList<QByteArray> TakeQuestions()
    {
        QList<QByteArray> questions;
        char buffer[512];
        for (;;) {
            const ssize_t n = ::recv(FSocket, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n < 0)
                return questions;
            questions << QByteArray(buffer, n);
        }
    }

private:
    int FSocket = -1;
};

// The resolver asks only the silent server, with the C library's own
// time-out and tries (5 s, two tries), unless `options` says otherwise.
inline void Use(const QByteArray &options = {})
{
    netns::SetEtcFile(QStringLiteral("resolv.conf"), QByteArray("nameserver ") + Address + "\n" + options);
    netns::SetEtcFile(QStringLiteral("nsswitch.conf"), "hosts: files dns\n");
}

// A name as a DNS question carries it: length-prefixed labels.
inline QByteArray WireName(const QByteArray &name)
{
    QByteArray wire;
    for (const QByteArray &label : name.split('.')) {
        wire += char(label.size());
        wire += label;
    }
    return wire;
}

} // namespace silentdns
