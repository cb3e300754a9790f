#include "app/programlook.h"

#include "app/classiccolours.h"
#include "app/classicstyle.h"
#include "app/fonts.h"

#include <QApplication>

void ApplyProgramLook()
{
    // Pinned: a desktop's platform theme would otherwise pick its own style
    // and fonts, as it picks its own colours.
    QApplication::setStyle(new TClassicStyle); // owned by the application
    // The about box's fonts follow when it is first shown.
    LoadMenuFont();
    QApplication::setFont(DialogFont());
    ApplyClassicColours();
}
