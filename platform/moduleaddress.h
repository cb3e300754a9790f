#pragma once

#include <QtGlobal>

// Offset of a code address from the start of the module that holds it, or
// 0 when the address belongs to no loaded module: what the exception display
// shows, the same for every run whatever address the module was loaded at.
quintptr ModuleRelativeAddress(const void *address);
