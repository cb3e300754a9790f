#pragma once

namespace icmphelper {

// Lets the calling process make only the system calls that serving needs
// (poll, receive, send, close, the clock, exit); any other call kills it.
// False when the filter could not be built or loaded (no seccomp in the
// kernel, or a container's own filter refuses it).
bool RestrictSystemCalls();

} // namespace icmphelper
