/*
 * Interprets messages read from a ping socket and lays out the reply record, without any socket
 * calls of its own. MatchPingSocketRead accepts a read by its sequence number and yields either an
 * echo answer or an error status, using StatusOfIcmpError for ICMP errors. WriteEchoReply then
 * copies that result into the caller's buffer, which must happen while the bytes behind the read's
 * Message still exist.
 */
#include "platform/unix/pingreply.h"

#include "icmpwire/icmpwire.h"

#include <QtEndian>

#include <netinet/ip_icmp.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace icmpdll {
namespace {

using icmpwire::EchoHeaderSize;

// The echo functions number their requests most significant byte first.
std::uint16_t SequenceOf(std::span<const std::uint8_t> message)
{
    // The caller must have checked that a whole echo header is there.
    return qFromBigEndian<std::uint16_t>(message.data() + icmpwire::SequenceAt);
}

} // namespace

DWORD StatusOfIcmpError(std::uint8_t type, std::uint8_t code)
{
    switch (type) {
    case ICMP_DEST_UNREACH:
        switch (code) {
        case ICMP_NET_UNREACH:
        case ICMP_NET_UNKNOWN:
        case ICMP_NET_ANO:
        case ICMP_NET_UNR_TOS: return IP_DEST_NET_UNREACHABLE;
        case ICMP_PROT_UNREACH: return IP_DEST_PROT_UNREACHABLE;
        case ICMP_PORT_UNREACH: return IP_DEST_PORT_UNREACHABLE;
        case ICMP_FRAG_NEEDED: return IP_PACKET_TOO_BIG;
        case ICMP_SR_FAILED: return IP_BAD_ROUTE;
        // Host unreachable and the remaining codes, such as those for administrative prohibition,
        // all end here.
        default: return IP_DEST_HOST_UNREACHABLE;
        }
    case ICMP_TIME_EXCEEDED:
        return code == ICMP_EXC_FRAGTIME ? IP_TTL_EXPIRED_REASSEM : IP_TTL_EXPIRED_TRANSIT;
    case ICMP_PARAMETERPROB: return IP_PARAM_PROBLEM;
    case ICMP_SOURCE_QUENCH: return IP_SOURCE_QUENCH;
    default: return IP_GENERAL_FAILURE;
    }
}

std::optional<TPingSocketAnswer> MatchPingSocketRead(const TPingSocketRead &read, std::uint16_t sequence,
                                                     IPAddr destination)
{
    // The identifier is the kernel's business: it hands a ping socket only
    // what carries the socket's own.
    if (read.Message.size() < EchoHeaderSize || SequenceOf(read.Message) != sequence)
        return std::nullopt;
    TPingSocketAnswer answer;
    if (read.FromErrorQueue) {
        // The kernel hands back the request the error is about; no data.
        if (!read.Error)
            return std::nullopt;
        const TQueuedError &error = *read.Error;
        if (error.FromIcmp) {
            answer.Status = StatusOfIcmpError(error.Type, error.Code);
            // Without a known offender the error is put down to the destination itself.
            answer.Address = error.Offender.value_or(destination);
        } else {
            answer.Status = error.Errno == EMSGSIZE ? IP_PACKET_TOO_BIG : IP_GENERAL_FAILURE;
            answer.Address = destination;
        }
        answer.Ttl = read.Ttl;
        return answer;
    }
    if (read.Message[icmpwire::TypeAt] != icmpwire::EchoReply)
        return std::nullopt;
    answer.Status = IP_SUCCESS;
    // The actual sender is reported and is not compared with `destination`.
    answer.Address = read.From;
    answer.Data = read.Message.subspan(EchoHeaderSize);
    answer.Ttl = read.Ttl;
    return answer;
}

bool WriteEchoReply(const TPingSocketAnswer &answer, DWORD roundTrip, WORD requestSize, void *replyBuffer,
                    DWORD replySize)
{
    if (replyBuffer == nullptr || replySize < sizeof(ICMP_ECHO_REPLY) + requestSize + EchoHeaderSize)
        return false;
    ICMP_ECHO_REPLY reply;
    reply.Address = answer.Address;
    reply.Status = answer.Status;
    reply.RoundTripTime = roundTrip;
    // The smaller count wins: 24 bytes echoed for a request of 32 give 24. An error carries no
    // data and gives 0.
    reply.DataSize = static_cast<WORD>(std::min<std::size_t>(answer.Data.size(), requestSize));
    // The data follows the record directly, at offset 28.
    reply.Data = sizeof(ICMP_ECHO_REPLY);
    reply.Options.Ttl = static_cast<std::uint8_t>(answer.Ttl);
    auto *out = static_cast<std::uint8_t *>(replyBuffer);
    // Copied bytewise, so the caller's buffer needs no particular alignment.
    std::memcpy(out, &reply, sizeof reply);
    if (reply.DataSize > 0)
        std::memcpy(out + sizeof reply, answer.Data.data(), reply.DataSize);
    return true;
}

} // namespace icmpdll
