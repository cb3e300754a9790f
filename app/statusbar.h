#pragma once

#include <QLabel>
#include <QWidget>

#include <vector>

// Status bar of fixed panels, each a sunken field with one line of text.
// A panel is repainted only when its text really changes, so callers may set
// it as often as they like.
class TStatusBar : public QWidget
{
    Q_OBJECT
public:
    TStatusBar(const std::vector<int> &panelWidths, QWidget *parent);

    int PanelCount() const { return static_cast<int>(FPanels.size()); }
    QString PanelText(int index) const { return Panel(index)->text(); }
    void SetPanelText(int index, const QString &text);
    QLabel *Panel(int index) const { return FPanels.at(static_cast<std::size_t>(index)); }
    // Gives one panel a new width; the panels after it move along, keeping
    // theirs.
    void SetPanelWidth(int index, int width);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    std::vector<QLabel *> FPanels;
};
