#pragma once

// One ping engine's raw ICMP socket: echo requests out, echo replies in.
// On Linux it is a channel to tavrel-icmp, which holds the socket; a
// request's verdict (whether it left) arrives later, as replies do, so the
// event loop never waits for the helper. On Windows it is the raw socket
// itself (an administrator's), and the verdict is the send's own result,
// announced the same way.
//
// Either way the channel's side chooses the requests' identifier (the
// helper on Linux, this object on Windows) and writes it into each request;
// replies come only with that identifier and from a host a request went to
// lately (icmpwire::TRecentDestinations).

#include <QObject>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>

#ifdef _WIN32
#include "icmpwire/recentdestinations.h"
#endif

class QSocketNotifier;

class TRawIcmpChannel : public QObject
{
    Q_OBJECT
public:
    // Opens a channel; without a helper that serves (on Windows: without
    // the right to a raw socket) there is none, and Send() fails.
    explicit TRawIcmpChannel(QObject *parent);
#ifndef _WIN32
    // A channel over `fd`, a socket already handed to a helper (or to what
    // plays one in a test); it is the channel's from now on, -1: none.
    TRawIcmpChannel(QObject *parent, int fd);
#endif
    ~TRawIcmpChannel() override;
    TRawIcmpChannel(const TRawIcmpChannel &) = delete;
    TRawIcmpChannel &operator=(const TRawIcmpChannel &) = delete;

    // Hands over the echo request `icmp` for `address` (IPv4, network byte
    // order); its verdict will name `tag`. Its identifier field is written
    // over with the channel's. False when it could not be handed over (no
    // channel, too long, too many verdicts outstanding).
    bool Send(std::uint32_t tag, std::uint32_t address, std::span<const std::uint8_t> icmp);

    // Whether the channel is there: not ended, and opened at all.
    bool IsOpen() const { return FHandle >= 0; }
    // The identifier its requests carry, read as the engine reads its
    // fields (least significant byte first); known from the first verdict
    // on (on Windows from the start).
    std::optional<std::uint16_t> Identifier() const { return FIdentifier; }

    // What one read of the channel found.
    struct TIncoming {
        enum class TKind : std::uint8_t {
            Nothing, // nothing waiting
            Verdict, // whether the request `Tag` left (`Sent`)
            Reply,   // an echo reply (on Windows: any ICMP datagram), IPv4 header first, in `Datagram`
            Ended,   // the channel is gone: the helper ended it or broke the protocol
        };
        TKind Kind = TKind::Nothing;
        std::uint32_t Tag = 0;
        bool Sent = false;
        // Valid until the next read.
        std::span<const std::uint8_t> Datagram;
    };
    // Reads one message. Once ended, the channel stays so and no longer
    // signals.
    TIncoming Receive();

    // Holds any message of the helper's, and a byte more to tell a longer one.
    static constexpr std::size_t BufferSize = 512;

signals:
    // A message waits; Receive() reads it.
    void Readable();

private:
    void End();

    // The channel's descriptor (Linux) or the raw socket (Windows); -1: none.
    std::intptr_t FHandle = -1;
    QSocketNotifier *FNotifier = nullptr; // a child
#ifdef _WIN32
    // Verdicts of requests sent, not yet read, in the order they went.
    struct TVerdict {
        std::uint32_t Tag = 0;
        bool Sent = false;
    };
    std::deque<TVerdict> FVerdicts;
    // The hosts requests went to: only their replies are taken.
    icmpwire::TRecentDestinations FDestinations;
#else
    // Tags of the requests handed over whose verdict is still to come, in
    // the order they went.
    std::deque<std::uint32_t> FAwaited;
#endif
    std::optional<std::uint16_t> FIdentifier;
    std::array<std::uint8_t, BufferSize> FBuffer{};
};
