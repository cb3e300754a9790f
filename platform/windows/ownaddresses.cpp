#include "platform/ownaddresses.h"

namespace platform {

// Windows' resolver answers the computer's own name with its adapters'
// addresses itself, so there is never a loopback-only answer to stand in for.
std::vector<std::uint32_t> OwnIPv4Addresses() { return {}; }

} // namespace platform
