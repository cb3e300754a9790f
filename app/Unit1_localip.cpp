// "Lokale IP": the computer's own IPv4 address.
#include "app/Unit1.h"

#include "lookup/localip.h"

#include <QLineEdit>

void TForm1::lxButton3Click(QObject *) { Edit1->setText(GetLocalIP(0)); }
