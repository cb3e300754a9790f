// "IP to Host" and "Host to IP".
#include "Unit1.h"

void TForm1::lxButton1Click(QObject *) {}
void TForm1::lxButton2Click(QObject *) {}
