// "Mac-Adresse": the network adapter's hardware address.
#include "app/Unit1.h"

#include "adapter/macaddress.h"

#include <QLineEdit>

void TForm1::lxButton4Click(QObject *) { iphinter->setText(GetMacAddress()); }
