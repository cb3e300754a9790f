#include "statusbar.h"

TStatusBar::TStatusBar(const std::vector<int> &panelWidths, QWidget *parent) : QWidget(parent)
{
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
