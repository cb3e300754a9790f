#include "app/linelist_accessible.h"

#include "app/linelist.h"

#include <QScrollBar>

#include <algorithm>

namespace {

QAccessibleInterface *LineListFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("TLineList") && object != nullptr && object->isWidgetType())
        return new TLineListAccessible(static_cast<TLineList *>(object));
    return nullptr;
}

} // namespace

TLineListAccessible::TLineListAccessible(TLineList *list) : QAccessibleWidget(list, QAccessible::EditableText) {}

void TLineListAccessible::Install()
{
    static const bool installed = [] {
        QAccessible::installFactory(&LineListFactory);
        return true;
    }();
    (void)installed;
}

TLineList *TLineListAccessible::List() const { return static_cast<TLineList *>(widget()); }

void *TLineListAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State TLineListAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = true;
    s.multiLine = true;
    s.selectableText = true;
    return s;
}

void TLineListAccessible::selection(int, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
}

int TLineListAccessible::cursorPosition() const
{
    return static_cast<int>(List()->LineStart(List()->FirstVisibleLine()));
}

void TLineListAccessible::setCursorPosition(int position) { List()->ScrollToLine(List()->LineAt(position)); }

int TLineListAccessible::characterCount() const { return static_cast<int>(List()->Text().size()); }

QString TLineListAccessible::text(int startOffset, int endOffset) const
{
    const qsizetype size = List()->Text().size();
    const qsizetype start = std::clamp<qsizetype>(startOffset, 0, size);
    const qsizetype end = endOffset < 0 ? size : std::clamp<qsizetype>(endOffset, start, size);
    return List()->Text().mid(start, end - start);
}

QString TLineListAccessible::LineWithBounds(int index, int *startOffset, int *endOffset) const
{
    if (index < 0 || index >= List()->Count()) {
        *startOffset = *endOffset = -1;
        return {};
    }
    *startOffset = static_cast<int>(List()->LineStart(index));
    *endOffset = static_cast<int>(List()->LineStart(index + 1));
    if (index + 1 == List()->Count())
        *endOffset = characterCount();
    return text(*startOffset, *endOffset);
}

QString TLineListAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                          int *endOffset) const
{
    if (boundaryType == QAccessible::LineBoundary)
        return LineWithBounds(List()->LineAt(offset), startOffset, endOffset);
    return QAccessibleTextInterface::textAtOffset(offset, boundaryType, startOffset, endOffset);
}

QString TLineListAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                              int *startOffset, int *endOffset) const
{
    if (boundaryType == QAccessible::LineBoundary)
        return LineWithBounds(List()->LineAt(offset) - 1, startOffset, endOffset);
    return QAccessibleTextInterface::textBeforeOffset(offset, boundaryType, startOffset, endOffset);
}

QString TLineListAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                             int *startOffset, int *endOffset) const
{
    if (boundaryType == QAccessible::LineBoundary)
        return LineWithBounds(List()->LineAt(offset) + 1, startOffset, endOffset);
    return QAccessibleTextInterface::textAfterOffset(offset, boundaryType, startOffset, endOffset);
}

QRect TLineListAccessible::characterRect(int offset) const
{
    const TLineList *list = List();
    if (offset < 0 || offset >= characterCount())
        return {};
    const int line = list->LineAt(offset);
    const int row = line - list->FirstVisibleLine();
    if (row < 0 || row > list->VisibleLines())
        return {};
    const QString prefix = list->Text().mid(list->LineStart(line), offset - list->LineStart(line));
    const QFontMetrics metrics = list->fontMetrics();
    const QChar c = list->Text().at(offset);
    const QRect local(2 + metrics.horizontalAdvance(prefix), row * list->LineHeight(),
                      std::max(metrics.horizontalAdvance(c), 1), list->LineHeight());
    return QRect(list->viewport()->mapToGlobal(local.topLeft()), local.size());
}

int TLineListAccessible::offsetAtPoint(const QPoint &point) const
{
    const TLineList *list = List();
    const QPoint local = list->viewport()->mapFromGlobal(point);
    if (!list->viewport()->rect().contains(local) || list->Count() == 0)
        return -1;
    const int line = list->FirstVisibleLine() + local.y() / list->LineHeight();
    if (line >= list->Count())
        return -1;
    const QString text = list->Line(line);
    const QFontMetrics metrics = list->fontMetrics();
    int i = 0;
    while (i < text.size() && 2 + metrics.horizontalAdvance(text.left(i + 1)) <= local.x())
        ++i;
    return static_cast<int>(list->LineStart(line)) + i;
}

void TLineListAccessible::scrollToSubstring(int startIndex, int) { List()->ScrollToLine(List()->LineAt(startIndex)); }

QString TLineListAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    *startOffset = offset;
    *endOffset = offset;
    return {};
}
