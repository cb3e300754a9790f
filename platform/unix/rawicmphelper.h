#pragma once

// The window's side of tavrel-icmp, the small program that holds the raw
// ICMP socket (icmphelper/). The window's process holds no raw socket and
// no capability: the package gives cap_net_raw to the helper alone. The
// helper is started once, first thing in main(), and not waited for; the
// start-up probe then reads its hello (OptionTest()), which says whether
// it serves.

#include "platform/rawicmpprobe.h"

#include <string>

namespace rawicmp {

// Starts the helper from `program`, or, when empty, from where it stands
// beside this program: in the same folder (a build tree) or in the
// package's private folder (libexec/tavrel). A helper started before is
// ended first. False when none could be started.
bool StartHelper(const std::string &program = {});

// Ends the helper, if one runs; channels to it read as ended.
void StopHelper();

// A new channel to the helper for one engine, a close-on-exec
// SOCK_SEQPACKET socket the caller owns, or -1 when no helper serves.
// Where the helper that served has ended, a new one is started first, at
// most once a minute (this waits for its word, as the probe does).
int OpenChannel();

// Where the kernel raised this process's privileges at its start (someone
// gave the window's program file a capability), gives them all up for
// good and makes the process non-dumpable; ends the process if it cannot.
void DropRaisedPrivileges();

} // namespace rawicmp
