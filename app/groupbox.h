#pragma once

#include <QGroupBox>

// Framed group drawn as the classic Windows group box: the whole rectangle in
// the group's colour, an etched frame from half the caption's height down,
// and the caption over the frame's top edge.
class TGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    TGroupBox(const QString &caption, const QColor &color, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};
