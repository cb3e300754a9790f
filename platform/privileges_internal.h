#pragma once

// The window's side of the raw-ICMP helper, for the socket functions.

#include <cstddef>

struct sockaddr_in;

namespace winsock {

// A new channel to the helper, standing for one raw ICMP socket (a
// close-on-exec SOCK_SEQPACKET socket), or -1 (errno set) when there is
// no helper or it took no more channels. The caller owns it.
int OpenRawIcmpChannel();

// Whether `fd` is such a channel: the only AF_UNIX sockets the program
// sends to an IPv4 address.
bool IsRawIcmpChannel(int fd);

// Hands an ICMP message for `to` to the helper and waits until it has been
// sent, as sendto() on a raw socket would. Returns `length`, or -1 with
// errno set: EACCES for what the helper refused or could not send.
int SendThroughRawIcmpChannel(int fd, const void *message, std::size_t length, const sockaddr_in &to);

// The helper closed `fd`'s other end: it is turned into a descriptor that is
// never ready to read, so that a notifier on it stops firing.
void EndRawIcmpChannel(int fd);

} // namespace winsock
