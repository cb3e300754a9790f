#pragma once

#include <QtGlobal>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

// The two STUN messages the public-address group exchanges over UDP: the
// Binding request it sends and the Binding success response it accepts.

using TStunTransactionId = std::array<std::uint8_t, 12>;

inline constexpr std::size_t StunHeaderSize = 20;
// A datagram larger than this is no answer to a Binding request; it is read
// cut and then fails the length check.
inline constexpr std::size_t StunMaxDatagram = 1500;

// The request: header only, no attributes.
std::array<std::uint8_t, StunHeaderSize> StunBindingRequest(const TStunTransactionId &id);

// The mapped IPv4 address (network byte order) of a Binding success
// response to `id`, or nothing. Taken only from a well-formed message: the
// magic cookie, our transaction id, a length that matches the datagram, and
// attributes that fit exactly. XOR-MAPPED-ADDRESS is preferred to the old
// servers' MAPPED-ADDRESS; an IPv6 mapped address is passed over; a
// malformed address attribute, or an attribute that must be understood and
// is not, makes the whole response count as none.
std::optional<quint32> StunMappedAddress(const std::uint8_t *data, std::size_t size,
                                         const TStunTransactionId &id);
