#pragma once

#include <QAccessibleWidget>

class TLineList;

// What assistive technology sees of a TLineList: read-only multi-line text
// whose lines can be read one by one without copying the whole list.
class TLineListAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit TLineListAccessible(TLineList *list);

    // Makes Qt use this class for every TLineList; safe to call repeatedly.
    static void Install();

    void *interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(QAccessible::Text t) const override { return QAccessibleWidget::text(t); }
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                             int *endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                            int *endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

private:
    TLineList *List() const;
    // The text of line `index` with its "\n", and where it starts and ends.
    QString LineWithBounds(int index, int *startOffset, int *endOffset) const;
};
