#pragma once

#include <QPlainTextEdit>
#include <QString>

// A multi-line text control whose text reads back exactly as it was set,
// up to its first NUL, as a memo's does. Qt's document would turn CR and
// CR LF into paragraph breaks and no-break spaces into spaces; this control
// keeps the text itself and hands it to the document only when shown.
class TMemo : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit TMemo(QWidget *parent);

    QString Text() const { return FText; }
    void SetText(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ShowText();

    QString FText;
    bool FShown = true; // the document holds FText
    bool FSetting = false;
};
