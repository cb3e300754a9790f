#include "public_address/stunmessage.h"

#include <QtEndian>

#include <cstring>

namespace {

constexpr std::uint16_t BindingRequest = 0x0001;
constexpr std::uint16_t BindingSuccess = 0x0101;
constexpr std::uint32_t MagicCookie = 0x2112A442;

enum TAttribute : std::uint16_t {
    MappedAddress = 0x0001,
    XorMappedAddress = 0x0020,
    MessageIntegrity = 0x0008,
    MessageIntegritySha256 = 0x001C,
};

// Attributes below 0x8000 must be understood. These are the ones a Binding
// response may carry (the old servers' among them); none of them matters
// here but the two address attributes.
bool KnownRequired(std::uint16_t type)
{
    switch (type) {
    case 0x0001: // MAPPED-ADDRESS
    case 0x0002: // RESPONSE-ADDRESS (old servers)
    case 0x0003: // CHANGE-REQUEST (old servers)
    case 0x0004: // SOURCE-ADDRESS (old servers)
    case 0x0005: // CHANGED-ADDRESS (old servers)
    case 0x0006: // USERNAME
    case 0x0007: // PASSWORD (old servers)
    case 0x0008: // MESSAGE-INTEGRITY
    case 0x0009: // ERROR-CODE
    case 0x000A: // UNKNOWN-ATTRIBUTES
    case 0x000B: // REFLECTED-FROM (old servers)
    case 0x0014: // REALM
    case 0x0015: // NONCE
    case 0x001C: // MESSAGE-INTEGRITY-SHA256
    case 0x001D: // PASSWORD-ALGORITHM
    case 0x001E: // USERHASH
    case 0x0020: // XOR-MAPPED-ADDRESS
        return true;
    default:
        return false;
    }
}

enum class TAddress { IPv4, Other, Malformed };

// An address attribute's value: reserved byte, family, port, address.
// Family 1 (IPv4) is 8 bytes long, family 2 (IPv6) 20; anything else is
// malformed. `address` gets the IPv4 address as a number (host order).
TAddress ReadAddress(const std::uint8_t *value, std::size_t length, quint32 &address)
{
    if (length < 4)
        return TAddress::Malformed;
    const std::uint8_t family = value[1];
    if (family == 0x01 && length == 8) {
        address = qFromBigEndian<quint32>(value + 4);
        return TAddress::IPv4;
    }
    if (family == 0x02 && length == 20)
        return TAddress::Other;
    return TAddress::Malformed;
}

} // namespace

std::array<std::uint8_t, StunHeaderSize> StunBindingRequest(const TStunTransactionId &id)
{
    std::array<std::uint8_t, StunHeaderSize> message{};
    qToBigEndian(BindingRequest, message.data());
    // Length 0: no attributes.
    qToBigEndian(MagicCookie, message.data() + 4);
    std::memcpy(message.data() + 8, id.data(), id.size());
    return message;
}

std::optional<quint32> StunMappedAddress(const std::uint8_t *data, std::size_t size, const TStunTransactionId &id)
{
    if (data == nullptr || size < StunHeaderSize || size > StunMaxDatagram)
        return std::nullopt;
    const std::size_t length = qFromBigEndian<std::uint16_t>(data + 2);
    if (qFromBigEndian<std::uint16_t>(data) != BindingSuccess || length != size - StunHeaderSize ||
        length % 4 != 0 || qFromBigEndian<std::uint32_t>(data + 4) != MagicCookie ||
        std::memcmp(data + 8, id.data(), id.size()) != 0)
        return std::nullopt;

    std::optional<quint32> xorMapped;
    std::optional<quint32> mapped;
    bool seenXor = false;
    bool seenPlain = false;
    // Whatever follows the message's integrity check is to be ignored.
    bool afterIntegrity = false;
    for (std::size_t at = StunHeaderSize; at < size;) {
        if (size - at < 4)
            return std::nullopt;
        const std::uint16_t type = qFromBigEndian<std::uint16_t>(data + at);
        const std::size_t valueLength = qFromBigEndian<std::uint16_t>(data + at + 2);
        const std::size_t padded = (valueLength + 3) & ~std::size_t(3);
        if (padded > size - at - 4)
            return std::nullopt;
        const std::uint8_t *value = data + at + 4;
        at += 4 + padded;
        if (afterIntegrity)
            continue;
        if (type < 0x8000 && !KnownRequired(type))
            return std::nullopt;
        if (type == MessageIntegrity || type == MessageIntegritySha256) {
            afterIntegrity = true;
            continue;
        }
        // Only the first of each address attribute counts.
        if ((type == XorMappedAddress && seenXor) || (type == MappedAddress && seenPlain) ||
            (type != XorMappedAddress && type != MappedAddress))
            continue;
        (type == XorMappedAddress ? seenXor : seenPlain) = true;
        quint32 address = 0;
        switch (ReadAddress(value, valueLength, address)) {
        case TAddress::Malformed:
            return std::nullopt;
        case TAddress::Other:
            continue;
        case TAddress::IPv4:
            break;
        }
        if (type == XorMappedAddress)
            address ^= MagicCookie;
        (type == XorMappedAddress ? xorMapped : mapped) = qToBigEndian(address);
    }
    return xorMapped ? xorMapped : mapped;
}
