#include "platform/fontfiles.h"

namespace platform {

// Tahoma and MS Sans Serif come with Windows.
QStringList MenuFontFiles() { return {}; }
QStringList DialogFontFiles() { return {}; }

} // namespace platform
