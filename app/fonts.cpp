#include "fonts.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QStyleFactory>

#include <initializer_list>

namespace {

void AddFonts(std::initializer_list<const char *> files)
{
    for (const char *file : files) {
        if (QFile::exists(QString::fromLatin1(file)))
            QFontDatabase::addApplicationFont(QString::fromLatin1(file));
    }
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

void ApplyProgramLook()
{
    if (QStyle *style = QStyleFactory::create(QStringLiteral("Windows")))
        QApplication::setStyle(style);
    // The about box's fonts follow when it is first shown.
    LoadMenuFont();
}
