#pragma once

#include <QDialog>

class QLabel;
class TLinkLabel;

// The about box: a picture, the program's name, "Freeware" and the link to
// the home page. Created hidden at start and shown modally on "&Info"; the
// same box every time.
class TForm2 : public QDialog
{
    Q_OBJECT
public:
    static constexpr int ClientWidth = 202;
    static constexpr int ClientHeight = 231;

    explicit TForm2(QWidget *mainWindow);

    // Shows the box modally; returns when the user closes it. The first time
    // it stands centred over the main window, later where it was left.
    void ShowModal();

    QLabel *Image1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    TLinkLabel *Label3 = nullptr;

    void Label3Click(QObject *Sender);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The picture and the labels' fonts and sizes, made when the box is
    // first shown: at start only the hidden box exists, cheaply.
    void Furnish();
    void PlaceOverMainWindow();

    bool FShownBefore = false;
    bool FFurnished = false;
};

// Starts the user's default web browser on `address`. Nothing at all
// happens, and nothing is reported, when no browser is registered or it
// cannot be started.
void OpenWebPage(const QString &address);

// The about box, while the program runs.
extern TForm2 *Form2;
