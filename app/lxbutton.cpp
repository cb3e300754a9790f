#include "app/lxbutton.h"

#include <QPainter>
#include <QRegion>

TlxButton::TlxButton(const QString &caption, QWidget *parent) : QAbstractButton(parent)
{
    setText(caption);
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_Hover, false);
}

QSize TlxButton::sizeHint() const { return {65, 20}; }

QPolygon TlxButton::Outline(const QSize &size, int inset)
{
    const int right = size.width() - 1 - inset;
    const int bottom = size.height() - 1 - inset;
    const int left = inset;
    const int top = inset;
    const int cut = CornerCut;
    return QPolygon({
        {left + cut, top},      // top edge
        {right, top},           // right edge
        {right, bottom - cut},  // bottom-right diagonal
        {right - cut, bottom},  // bottom edge
        {left, bottom},         // left edge
        {left, top + cut},      // top-left diagonal
    });
}

void TlxButton::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    // The cut corners belong to the parent: they show it and take no clicks.
    setMask(Shape());
}

QRegion TlxButton::Shape() const
{
    // The outline grown by one pixel to the right and bottom, so that the
    // region holds the border pixels themselves.
    return QRegion(Outline(size() + QSize(1, 1)), Qt::WindingFill);
}

bool TlxButton::hitButton(const QPoint &pos) const { return Shape().contains(pos); }

void TlxButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPalette &pal = palette();
    const QPolygon outer = Outline(size());
    const QPolygon inner = Outline(size(), 1);

    painter.setPen(Qt::NoPen);
    painter.setBrush(pal.color(QPalette::Base)); // the system window colour
    painter.drawPolygon(outer);

    const bool pressed = isDown();
    const QColor light = pal.color(QPalette::Midlight);  // the classic light 3D colour
    const QColor shadow = pal.color(QPalette::Dark);     // the classic button shadow
    const QColor topLeftOuter = pressed ? QColor(Qt::black) : QColor(Qt::white);
    const QColor topLeftInner = pressed ? shadow : light;
    const QColor bottomRightInner = pressed ? light : shadow;
    const QColor bottomRightOuter = pressed ? QColor(Qt::white) : QColor(Qt::black);

    // Edges of the outline: 0 top, 1 right, 2 bottom-right diagonal,
    // 3 bottom, 4 left, 5 top-left diagonal. Top, left and their diagonal
    // form the lit side.
    auto edge = [](const QPolygon &p, int i) { return QLine(p[i], p[(i + 1) % p.size()]); };
    // The dark side is drawn last and so owns the two square corners, as in
    // the classic Windows border.
    auto drawSide = [&](const QPolygon &p, const QColor &lit, const QColor &dark) {
        painter.setPen(lit);
        painter.drawLine(edge(p, 4));
        painter.drawLine(edge(p, 5));
        painter.drawLine(edge(p, 0));
        painter.setPen(dark);
        painter.drawLine(edge(p, 1));
        painter.drawLine(edge(p, 2));
        painter.drawLine(edge(p, 3));
    };
    drawSide(outer, topLeftOuter, bottomRightOuter);
    drawSide(inner, topLeftInner, bottomRightInner);

    QRect captionRect = rect();
    if (pressed)
        captionRect.adjust(2, 2, 0, 0);
    painter.setPen(pal.color(QPalette::ButtonText));
    painter.setFont(font());
    painter.drawText(captionRect, Qt::AlignCenter | Qt::TextSingleLine, text());
}
