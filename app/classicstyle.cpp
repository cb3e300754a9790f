#include "app/classicstyle.h"

#include <QDialogButtonBox>
#include <QIcon>
#include <QStyleFactory>

TClassicStyle::TClassicStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Windows"))) {}

QIcon TClassicStyle::standardIcon(StandardPixmap icon, const QStyleOption *option,
                                  const QWidget *widget) const
{
    switch (icon) {
    case SP_MessageBoxInformation:
    case SP_MessageBoxWarning:
    case SP_MessageBoxCritical:
    case SP_MessageBoxQuestion:
        // The style's own picture, never one of the desktop's icon theme.
        return QIcon(baseStyle()->standardPixmap(icon, option, widget));
    default:
        return QProxyStyle::standardIcon(icon, option, widget);
    }
}

int TClassicStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                             QStyleHintReturn *returnData) const
{
    switch (hint) {
    case SH_DialogButtonBox_ButtonsHaveIcons:
        return 0;
    case SH_DialogButtonLayout:
        return QDialogButtonBox::WinLayout;
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}
