#include "Unit2.h"

TForm2 *Form2 = nullptr;

TForm2::TForm2(QWidget *mainWindow) : QDialog(mainWindow)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Info"));
    setFixedSize(202, 231);
}

void TForm2::ShowModal() { exec(); }
