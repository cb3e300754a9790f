#pragma once

#include <QProxyStyle>

// The classic Windows style, kept apart from the desktop's theme: a platform
// theme lends Qt's styles its icon theme (message boxes' icons) and layout
// hints (icons on dialog buttons); here they are the style's own, as on the
// platform the program was designed for. Answers Qt 6.4's QCommonStyle,
// which asks the platform theme for both and has no switch to stop it.
class TClassicStyle final : public QProxyStyle
{
    Q_OBJECT
public:
    TClassicStyle();

    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
};
