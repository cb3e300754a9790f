#include "app/statusbar.h"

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
        // A sunken field with one line of plain text, indented a little and
        // centred upright, in the bar's colour.
        auto *panel = new QLabel(this);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setLineWidth(1);
        panel->setTextFormat(Qt::PlainText);
        panel->setIndent(2);
        panel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        panel->setAutoFillBackground(true);
        panel->setBackgroundRole(QPalette::Button);
        panel->setObjectName(QStringLiteral("Panel%1").arg(i));
        // Fixed in size: a new text then asks no layout of the bar.
        panel->move(left, 0);
        panel->setFixedSize(panelWidths[i], height());
        left += panelWidths[i];
        FPanels.push_back(panel);
    }
}

void TStatusBar::SetPanelText(int index, const QString &text)
{
    QLabel *panel = Panel(index);
    if (panel->text() != text)
        panel->setText(text);
}

void TStatusBar::SetPanelWidth(int index, int width)
{
    Panel(index)->setFixedWidth(width);
    int left = 0;
    for (QLabel *panel : FPanels) {
        panel->move(left, 0);
        left += panel->width();
    }
}

void TStatusBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (QLabel *panel : FPanels)
        panel->setFixedSize(panel->width(), height());
}
