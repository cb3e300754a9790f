#pragma once

namespace icmphelper {

// Gives up every capability of the calling thread for good: the bounding
// set as far as the thread may change it (only with CAP_SETPCAP), the
// ambient set, then effective, permitted and inheritable. Threads started
// afterwards inherit the empty sets. False when the sets could not be
// cleared.
bool DropEveryCapability();

} // namespace icmphelper
