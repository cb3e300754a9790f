#include "app/fonts.h"

#include <QFile>
#include <QFontDatabase>

#include <initializer_list>

namespace {

// Linux desktops lack Windows' Tahoma and MS Sans Serif; Wine's
// look-alikes stand in where they are installed. Windows has the real ones.
void AddFonts([[maybe_unused]] std::initializer_list<const char *> files)
{
#ifndef Q_OS_WIN
    for (const char *file : files) {
        if (QFile::exists(QString::fromLatin1(file)))
            QFontDatabase::addApplicationFont(QString::fromLatin1(file));
    }
#endif
}

} // namespace

void LoadMenuFont() { AddFonts({"/usr/share/wine/fonts/tahoma.ttf"}); }

void LoadDialogFonts()
{
    // Once is enough; the about box may be shown many times.
    static const bool loaded = (AddFonts({"/usr/share/wine/fonts/tahomabd.ttf",
                                          "/usr/share/wine/fonts/ms_sans_serif.ttf"}),
                                true);
    (void)loaded;
}

void LoadWindowFonts()
{
    LoadMenuFont();
    LoadDialogFonts();
}

QFont DialogFont()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8); // in points, so that the desktop's font scaling applies
    return font;
}
