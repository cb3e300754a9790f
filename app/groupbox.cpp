#include "groupbox.h"

#include <QFontMetrics>
#include <QPainter>

TGroupBox::TGroupBox(const QString &caption, const QColor &color, QWidget *parent)
    : QGroupBox(caption, parent), FColor(color)
{
    setFocusPolicy(Qt::NoFocus);
}

void TGroupBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), FColor);

    const QFontMetrics metrics(font());
    const int frameTop = metrics.height() / 2;
    const QRect frame = rect().adjusted(0, frameTop, -1, -1);
    const QPalette &pal = palette();

    // Etched: a shadow line with a highlight line one pixel inside it.
    painter.setPen(pal.color(QPalette::Mid));
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    painter.setPen(Qt::white);
    painter.drawRect(frame.adjusted(1, 1, 0, 0));

    const QString caption = title();
    if (caption.isEmpty())
        return;
    const int textLeft = 8;
    const QRect textRect(textLeft, 0, metrics.horizontalAdvance(caption) + 2, metrics.height());
    painter.fillRect(textRect, FColor);
    painter.setPen(pal.color(QPalette::WindowText));
    painter.drawText(textRect.adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     caption);
}
