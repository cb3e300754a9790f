#pragma once

#include <QAbstractButton>

// Push button with the top-left and bottom-right corners cut off diagonally
// and a double 3D border that is raised at rest and sunken while held down.
// Not a tab stop: it is operated with the mouse and takes the focus when
// pressed. Assistive technology sees an ordinary push button.
class TlxButton : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int CornerCut = 8;

    explicit TlxButton(const QString &caption, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    // Only the hexagon takes clicks; the cut corners belong to the parent.
    bool hitButton(const QPoint &pos) const override;

    // The hexagon outline for a button of the given size, clockwise from the
    // start of the top edge.
    static QPolygon Outline(const QSize &size, int inset = 0);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRegion Shape() const;
};
