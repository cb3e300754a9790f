#pragma once

// What the echo functions make of one message read from a ping socket: an
// answer to the waiting request, an ICMP error about it, or neither. Kept
// apart from the socket calls so that every byte the network can send is
// read here, and nowhere else.

#include "platform/icmpdll.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace icmpdll {

// The kernel's description of an entry of the error queue.
struct TQueuedError {
    bool FromIcmp = false;  // an ICMP error message came (else a local error)
    std::uint8_t Type = 0;  // its ICMP type and code
    std::uint8_t Code = 0;
    int Errno = 0;          // the local error, as errno numbers it
    std::optional<IPAddr> Offender; // who sent the ICMP error, when known
};

// One message read from a ping socket.
struct TPingSocketRead {
    // The ICMP message as received (the IP header is gone); for an entry of
    // the error queue, the quoted request the error is about.
    std::span<const std::uint8_t> Message;
    IPAddr From = 0;  // the datagram's sender
    int Ttl = 0;      // the datagram's time-to-live, 0 when unknown
    bool FromErrorQueue = false;
    std::optional<TQueuedError> Error; // for the error queue, when described
};

// What a read means for the request with `sequence` sent to `destination`.
struct TPingSocketAnswer {
    DWORD Status = IP_SUCCESS;
    IPAddr Address = 0;                   // who answered, or who reported the error
    std::span<const std::uint8_t> Data;   // the echoed data, inside the read's Message
    int Ttl = 0;
};

// The echo status that an ICMP error message of `type` and `code` stands for.
DWORD StatusOfIcmpError(std::uint8_t type, std::uint8_t code);

// Nothing when the read is not about this request (someone else's answer,
// an earlier request's, a message too short to tell).
std::optional<TPingSocketAnswer> MatchPingSocketRead(const TPingSocketRead &read, std::uint16_t sequence,
                                                     IPAddr destination);

// Writes the reply record and at most `requestSize` echoed data bytes at the
// start of `replyBuffer`, which holds `replySize` bytes: at least the record,
// the request's data and 8 bytes more. Returns false, writing nothing, when
// it does not.
bool WriteEchoReply(const TPingSocketAnswer &answer, DWORD roundTrip, WORD requestSize, void *replyBuffer,
                    DWORD replySize);

} // namespace icmpdll
