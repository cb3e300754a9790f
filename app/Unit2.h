#pragma once

#include <QDialog>

// The about box: a picture, the program's name, "Freeware" and the link to
// the home page. Created hidden at start and shown modally on "&Info".
class TForm2 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm2(QWidget *mainWindow);

    // Shows the box modally; returns when the user closes it.
    void ShowModal();
};

// The about box, while the program runs.
extern TForm2 *Form2;
