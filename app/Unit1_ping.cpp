// "Ping": the continuous ping.
#include "Unit1.h"

std::int32_t PingCount = 0;

void TForm1::xpingClick(QObject *) {}
void TForm1::xpingstopClick(QObject *) {}
void TForm1::TimerTimer(QObject *) {}
void TForm1::PingPing(QObject *, std::int32_t, std::int32_t, std::int32_t) {}
