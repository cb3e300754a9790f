// Status bar: connection state and clock.
#include "Unit1.h"

bool IsOnline() { return false; }

void TForm1::FormCreate(QObject *) {}
void TForm1::Timer1Timer(QObject *) {}
void TForm1::Timer2Timer(QObject *) {}
