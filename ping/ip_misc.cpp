#include "ip_misc.h"

// Placeholder until the ping engine lands.
void StartupSockets() {}
void CleanupSockets() {}
