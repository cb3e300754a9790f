#pragma once

// Whether this process may reach raw ICMP, as the start-up probe asks it.
// Linux: the raw-ICMP helper's hello (platform/unix/rawicmphelper.*);
// Windows: a raw socket opened and closed (platform/windows/rawicmpprobe.cpp).

#include <optional>

namespace rawicmp {

// The start-up probe's question: nothing when no raw ICMP socket can be
// had (on Linux: no helper serves one, because it could not open one, or
// could not be made safe, or none was started; on Windows: the user may not
// open one), else whether setting an option on the socket worked. On Linux
// it waits for the helper's word the first time, at most a few seconds.
std::optional<bool> OptionTest();

} // namespace rawicmp
