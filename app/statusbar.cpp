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
        auto *panel = new QLabel(this);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setLineWidth(1);
        panel->setTextFormat(Qt::PlainText);
        panel->setIndent(2);
        panel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Opaque in the bar's own colour: a new clock text repaints the
        // panel alone, not the bar and the window beneath it.
        panel->setAutoFillBackground(true);
        panel->setBackgroundRole(QPalette::Button);
        panel->setObjectName(QStringLiteral("Panel%1").arg(i));
        panel->setGeometry(left, 0, panelWidths[i], height());
        left += panelWidths[i];
        FPanels.push_back(panel);
    }
}

QString TStatusBar::PanelText(int index) const { return Panel(index)->text(); }

void TStatusBar::SetPanelText(int index, const QString &text)
{
    QLabel *panel = Panel(index);
    if (panel->text() != text)
        panel->setText(text);
}

void TStatusBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (QLabel *panel : FPanels)
        panel->resize(panel->width(), height());
}
