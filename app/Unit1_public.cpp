// "IP Adresse hinter router/proxy": the public address from a web service.
#include "Unit1.h"

void TForm1::lxButton6Click(QObject *) {}
