#include "statusbar.h"

#include <QAccessibleWidget>

namespace {

// Assistive technology should know the bar for what it is.
QAccessibleInterface *StatusBarAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("TStatusBar") && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::StatusBar);
    return nullptr;
}

} // namespace

TStatusBar::TStatusBar(const std::vector<int> &panelWidths, QWidget *parent) : QWidget(parent)
{
    static const bool factoryInstalled = (QAccessible::installFactory(&StatusBarAccessible), true);
    Q_UNUSED(factoryInstalled);
    setAccessibleName(QStringLiteral("Statusleiste"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    int left = 0;
    for (std::size_t i = 0; i < panelWidths.size(); ++i) {
        auto *panel = new TStatusPanel(this);
        TStatusPanel::GivePanelLook(*panel);
        panel->setObjectName(QStringLiteral("Panel%1").arg(i));
        // Fixed in size: a new text then asks no layout of the bar.
        panel->move(left, 0);
        panel->setFixedSize(panelWidths[i], height());
        left += panelWidths[i];
        FPanels.push_back(panel);
    }
    FTexts.resize(FPanels.size());
}

QString TStatusBar::PanelText(int index) const { return FTexts.at(static_cast<std::size_t>(index)); }

[[gnu::hot]] void TStatusBar::SetPanelText(int index, const QString &text)
{
    QString &shown = FTexts.at(static_cast<std::size_t>(index));
    if (shown != text) {
        shown = text;
        Panel(index)->SetText(text);
    }
}

void TStatusBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (TStatusPanel *panel : FPanels)
        panel->setFixedSize(panel->width(), height());
}
