#include "programicon.h"

#include "tavrel_settings.h"

#include <QApplication>

QIcon ProgramIcon()
{
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1x%1/apps/tavrel.png").arg(size), QSize(size, size));
    return icon;
}

void SetProgramIcon()
{
    QApplication::setWindowIcon(ProgramIcon());
    // Lets Wayland compositors and task bars match the window to its
    // desktop entry (and so to the installed icon and name).
    QGuiApplication::setDesktopFileName(QString::fromLatin1(DesktopFileName));
}
