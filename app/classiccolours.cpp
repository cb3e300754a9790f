#include "app/classiccolours.h"

#include <QApplication>
#include <QEvent>
#include <QToolTip>

namespace {

// The classic system colours by their classic names.
const QColor Window(0xFF, 0xFF, 0xFF);          // field and list background
const QColor WindowText(0x00, 0x00, 0x00);      // text in fields and on faces
const QColor BtnFace(0xF0, 0xF0, 0xF0);         // faces of windows and dialogs
const QColor BtnHighlight(0xFF, 0xFF, 0xFF);    // lit outer edge
const QColor Light3D(0xE3, 0xE3, 0xE3);         // lit inner edge
const QColor BtnShadow(0xA0, 0xA0, 0xA0);       // shadowed inner edge
const QColor DkShadow3D(0x69, 0x69, 0x69);      // shadowed outer edge
const QColor Highlight(0x33, 0x99, 0xFF);       // selection
const QColor HighlightText(0xFF, 0xFF, 0xFF);   // selected text
const QColor GrayText(0x6D, 0x6D, 0x6D);        // disabled text
const QColor InfoBk(0xFF, 0xFF, 0xE1);          // tooltip
const QColor InfoText(0x00, 0x00, 0x00);        // tooltip text
const QColor HotLight(0x00, 0x66, 0xCC);        // link
const QColor VisitedLink(0x80, 0x00, 0x80);

// Re-applies the colours when the desktop's theme hands out its own again.
class ClassicColoursKeeper final : public QObject
{
public:
    using QObject::QObject;

    static void Apply()
    {
        // Setting the application palette also drops the per-class palettes
        // a platform theme installed.
        QApplication::setPalette(ClassicPalette());
        QToolTip::setPalette(ClassicPalette());
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt re-reads the theme's palettes (the tooltip's among them) and
        // then tells every window of the change: put ours back before the
        // windows repaint. Rare, so once for each window does no harm.
        // Answers Qt 6.4, whose theme change installs the theme's per-class
        // palettes over ours; tst_colourschemes shows when a Qt no longer does.
        if (event->type() == QEvent::ThemeChange)
            Apply();
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

QPalette ClassicPalette()
{
    QPalette palette;
    const auto set = [&palette](QPalette::ColorRole role, const QColor &color) {
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, role, color);
    };
    // Every role in every group, so that nothing of a theme's palette shows
    // through where ours leaves a role unset.
    set(QPalette::Window, BtnFace);
    set(QPalette::WindowText, WindowText);
    set(QPalette::Base, Window);
    set(QPalette::AlternateBase, BtnFace);
    set(QPalette::ToolTipBase, InfoBk);
    set(QPalette::ToolTipText, InfoText);
    set(QPalette::PlaceholderText, GrayText);
    set(QPalette::Text, WindowText);
    set(QPalette::Button, BtnFace);
    set(QPalette::ButtonText, WindowText);
    set(QPalette::BrightText, BtnHighlight);
    set(QPalette::Light, BtnHighlight);
    set(QPalette::Midlight, Light3D);
    set(QPalette::Dark, BtnShadow);
    set(QPalette::Mid, BtnShadow);
    set(QPalette::Shadow, DkShadow3D);
    set(QPalette::Highlight, Highlight);
    set(QPalette::HighlightedText, HighlightText);
    set(QPalette::Link, HotLight);
    set(QPalette::LinkVisited, VisitedLink);
    // Disabled controls: grey text; fields show the face colour.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, GrayText);
    palette.setColor(QPalette::Disabled, QPalette::Base, BtnFace);
    return palette;
}

void ApplyClassicColours()
{
    const QString name = QStringLiteral("ClassicColoursKeeper");
    if (qApp->findChild<QObject *>(name, Qt::FindDirectChildrenOnly) == nullptr) {
        auto *keeper = new ClassicColoursKeeper(qApp); // owned by the application object
        keeper->setObjectName(name);
        qApp->installEventFilter(keeper);
    }
    ClassicColoursKeeper::Apply();
}
