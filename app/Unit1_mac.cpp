// "Mac-Adresse": the network adapter's hardware address.
#include "Unit1.h"

#include "macaddress.h"

#include <QLineEdit>

void TForm1::lxButton4Click(QObject *) { iphinter->setText(GetMacAddress()); }
