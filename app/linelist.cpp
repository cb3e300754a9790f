#include "app/linelist.h"

#include "app/linelist_accessible.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace {
constexpr int TextMargin = 2; // also in TLineListAccessible
}

TLineList::TLineList(QWidget *parent) : QAbstractScrollArea(parent)
{
    TLineListAccessible::Install();
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(1);
    UpdateScrollRange();
}

qsizetype TLineList::LineStart(int index) const
{
    if (index <= 0 || FEnds.empty())
        return 0;
    return FEnds[static_cast<std::size_t>(std::min(index, Count())) - 1];
}

int TLineList::LineAt(qsizetype offset) const
{
    const auto it = std::upper_bound(FEnds.begin(), FEnds.end(), offset);
    return std::min(static_cast<int>(it - FEnds.begin()), std::max(Count() - 1, 0));
}

QString TLineList::Line(int index) const
{
    if (index < 0 || index >= Count())
        return {};
    const qsizetype start = LineStart(index);
    return FText.mid(start, FEnds[static_cast<std::size_t>(index)] - 1 - start);
}

int TLineList::LineHeight() const { return std::max(fontMetrics().height(), 1); }

int TLineList::VisibleLines() const { return std::max(viewport()->height() / LineHeight(), 1); }

int TLineList::FirstVisibleLine() const { return verticalScrollBar()->value(); }

void TLineList::ScrollToLine(int index)
{
    QScrollBar *bar = verticalScrollBar();
    if (index < bar->value())
        bar->setValue(index);
    else if (index >= bar->value() + VisibleLines())
        bar->setValue(index - VisibleLines() + 1);
}

void TLineList::Add(const QString &line)
{
    QScrollBar *bar = verticalScrollBar();
    const bool following = bar->value() >= bar->maximum();
    const qsizetype start = FText.size();
    FText += line;
    FText += QLatin1Char('\n');
    FEnds.push_back(FText.size());
    UpdateScrollRange();
    // Stay with the newest line unless the reader has scrolled back.
    if (following)
        bar->setValue(bar->maximum());
    const int index = Count() - 1;
    if (index >= bar->value() && index < bar->value() + VisibleLines())
        viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleTextInsertEvent inserted(this, static_cast<int>(start), FText.mid(start));
        QAccessible::updateAccessibility(&inserted);
    }
}

void TLineList::Clear()
{
    const QString old = FText;
    FText = QString();
    FEnds = {};
    UpdateScrollRange();
    viewport()->update();
    if (QAccessible::isActive() && !old.isEmpty()) {
        QAccessibleTextRemoveEvent removed(this, 0, old);
        QAccessible::updateAccessibility(&removed);
    }
}

void TLineList::UpdateScrollRange()
{
    QScrollBar *bar = verticalScrollBar();
    bar->setPageStep(VisibleLines());
    bar->setRange(0, std::max(Count() - VisibleLines(), 0));
}

void TLineList::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const int height = LineHeight();
    const int ascent = fontMetrics().ascent();
    const int first = FirstVisibleLine();
    const int last = std::min(Count(), first + VisibleLines() + 1);
    for (int i = first; i < last; ++i)
        painter.drawText(TextMargin, (i - first) * height + ascent, Line(i));
}

void TLineList::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollRange();
}

void TLineList::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        UpdateScrollRange();
}

void TLineList::keyPressEvent(QKeyEvent *event)
{
    QScrollBar *bar = verticalScrollBar();
    if (event->matches(QKeySequence::Copy)) {
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(FText);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Up: bar->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case Qt::Key_Down: bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    case Qt::Key_PageUp: bar->triggerAction(QAbstractSlider::SliderPageStepSub); break;
    case Qt::Key_PageDown: bar->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
    case Qt::Key_Home: bar->triggerAction(QAbstractSlider::SliderToMinimum); break;
    case Qt::Key_End: bar->triggerAction(QAbstractSlider::SliderToMaximum); break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
}
