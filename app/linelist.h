#pragma once

#include <QAbstractScrollArea>
#include <QString>

#include <vector>

// A read-only list of text lines with a vertical scroll bar, for output
// that only ever grows (the continuous ping writes one line a second, all
// day). Lines are kept in one text buffer and only the visible ones are
// drawn, so adding a line costs the same at the millionth as at the first,
// and a line costs little more than its characters.
class TLineList : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit TLineList(QWidget *parent = nullptr);

    void Add(const QString &line);
    void Clear();

    int Count() const { return static_cast<int>(FEnds.size()); }
    QString Line(int index) const;
    // All lines, each ended by "\n".
    const QString &Text() const { return FText; }

    // Where line `index` starts in Text(); Count() gives Text()'s length.
    qsizetype LineStart(int index) const;
    // The line that holds `offset` of Text() (the last one past the end).
    int LineAt(qsizetype offset) const;
    int FirstVisibleLine() const;
    int VisibleLines() const;
    int LineHeight() const;
    void ScrollToLine(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void UpdateScrollRange();

    QString FText;
    std::vector<qsizetype> FEnds; // end of each line in FText, after its "\n"
};
