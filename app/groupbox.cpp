#include "app/groupbox.h"

#include <QFontMetrics>
#include <QPainter>

TGroupBox::TGroupBox(const QString &caption, const QColor &color, QWidget *parent)
    : QGroupBox(caption, parent)
{
    setFocusPolicy(Qt::NoFocus);
    // The box's own colour, as the window description gives it; the rest of
    // its palette is the program's.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color);
    setPalette(pal);
}

void TGroupBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));

    const QFontMetrics metrics(font());
    const int frameTop = metrics.height() / 2;
    const QRect frame = rect().adjusted(0, frameTop, -1, -1);
    const QPalette &pal = palette();

    // Etched: a shadow line with a highlight line one pixel inside it.
    painter.setPen(pal.color(QPalette::Dark));
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    painter.setPen(pal.color(QPalette::Light));
    painter.drawRect(frame.adjusted(1, 1, 0, 0));

    const QString caption = title();
    if (caption.isEmpty())
        return;
    const int textLeft = 8;
    const QRect textRect(textLeft, 0, metrics.horizontalAdvance(caption) + 2, metrics.height());
    painter.fillRect(textRect, pal.color(QPalette::Window));
    painter.setPen(pal.color(QPalette::WindowText));
    painter.drawText(textRect.adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     caption);
}
