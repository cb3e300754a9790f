#include "platform/fontfiles.h"

namespace platform {

// Where Debian's fonts-wine puts them.
QStringList MenuFontFiles() { return {QStringLiteral("/usr/share/wine/fonts/tahoma.ttf")}; }

QStringList DialogFontFiles()
{
    return {QStringLiteral("/usr/share/wine/fonts/tahomabd.ttf"),
            QStringLiteral("/usr/share/wine/fonts/ms_sans_serif.ttf")};
}

} // namespace platform
