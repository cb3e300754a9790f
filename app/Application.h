#pragma once

#include <QApplication>

// The application object: every event is delivered through notify(), so an
// exception that escapes any handler (click, menu command, timer tick,
// socket notification) is caught here, shown, and the program carries on.
class TApplication : public QApplication
{
public:
    TApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};
