#pragma once

// The helper's work once it is set up: it takes channels on the control
// socket, sends the echo requests that come on them and hands back the echo
// replies to their identifiers, as protocol.h says.

#include "icmphelper/identifiers.h"

namespace icmphelper {

// Whether `fd` is a Unix socket of datagrams with their boundaries kept
// (SOCK_SEQPACKET), as the control socket and every channel must be.
bool IsSeqpacketSocket(int fd);

// Serves until the control socket ends (the window's process closed or
// half-closed its end, or broke the protocol on it). `control` is the
// helper's end of the control socket, `raw` the raw ICMP socket, `key` the
// random key its channels' identifiers are drawn under.
void Serve(int control, int raw, const TIdentifierSource::TKey &key);

} // namespace icmphelper
