#include "app/fonts.h"

#include "platform/fontfiles.h"

#include <QFile>
#include <QFontDatabase>

namespace {

// The stand-ins the platform names for fonts the system lacks, where they
// are installed.
void AddFonts(const QStringList &files)
{
    for (const QString &file : files) {
        if (QFile::exists(file))
            QFontDatabase::addApplicationFont(file);
    }
}

} // namespace

void LoadMenuFont() { AddFonts(platform::MenuFontFiles()); }

void LoadDialogFonts()
{
    // Once is enough; the about box may be shown many times.
    static const bool loaded = (AddFonts(platform::DialogFontFiles()), true);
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
