#pragma once

// The small process that holds the raw ICMP socket, so that the window's
// process, which loads whatever Qt plugins the user names, holds none. It is
// forked before Qt starts, gives up every capability once the socket is open,
// and does one job: it sends the echo requests the window's process hands
// it (type 8, code 0, bounded size, a unicast IPv4 destination, a few a
// second) and hands back the echo replies that carry an identifier those
// requests used, as the raw socket delivered them, IPv4 header first.
//
// The window's process talks to it over a socket pair of datagrams with
// their boundaries kept (SOCK_SEQPACKET): the control channel, and one
// channel per ping engine, handed over the control channel.

namespace icmphelper {

// Control messages, one byte each, and their one-byte answers.
// Asks for the result of the option test made when the socket was opened:
// the answer is Yes when the option could be set.
inline constexpr char AskOptionTest = 'P';
// Comes with one descriptor (SCM_RIGHTS), a SOCK_SEQPACKET socket-pair end
// for one engine: requests (destination, then the ICMP message) come in on
// it, replies go out. The answer is Yes when the helper took it.
inline constexpr char AddChannel = 'C';
// Each request on a channel is answered on the control channel as well: Yes
// when it left. The window's process waits for that answer before it sends
// the next request, so requests leave in the order they were made, also
// those of different engines, and a refused one is known as such.
inline constexpr char Yes = 1;
inline constexpr char No = 0;

// Forks the helper to serve `raw` (a raw ICMP socket, closed in the calling
// process either way); `optionTestPassed` is its answer to AskOptionTest.
// Returns the calling process's end of the control channel (close-on-exec),
// or -1 when no helper could be started.
int StartHelper(int raw, bool optionTestPassed);

} // namespace icmphelper
