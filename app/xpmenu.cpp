#include "app/xpmenu.h"

#include <QMainWindow>
#include <QMenuBar>

void ApplyXPMenuSkin(QMainWindow &window)
{
    QMenuBar *bar = window.menuBar();
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    bar->setFont(font);
    bar->setStyleSheet(QStringLiteral(
        "QMenuBar::item { padding: 2px 6px; background: transparent; color: palette(window-text); }"
        "QMenuBar::item:selected, QMenuBar::item:pressed {"
        "  background: palette(highlight); border: 1px solid palette(highlight);"
        "  color: palette(window-text); }"));
}
