/*
 * Keeps the memo's text apart from the document: SetText stores it, ShowText copies it in once the
 * control is visible, and edits flow back through textChanged.
 */
#include "app/memo.h"

TMemo::TMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    // Typing (or setPlainText) makes the document's text the memo's text.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!FSetting) {
            FText = toPlainText();
            FShown = true;
        }
    });
}

void TMemo::SetText(const QString &text)
{
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    FText = nul < 0 ? text : text.left(nul);
    FShown = false;
    if (isVisible())
        ShowText();
}

void TMemo::showEvent(QShowEvent *event)
{
    if (!FShown)
        ShowText();
    QPlainTextEdit::showEvent(event);
}

void TMemo::ShowText()
{
    // setPlainText emits textChanged; without the flag the handler would overwrite FText with the
    // document's converted text.
    FSetting = true;
    setPlainText(FText);
    FSetting = false;
    FShown = true;
}
