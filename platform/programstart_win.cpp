#include "platform/programstart.h"

namespace platform {

void StartPlatform() {}

} // namespace platform
