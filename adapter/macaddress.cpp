#include "macaddress.h"

QString GetMacAddress() { return QStringLiteral("mac not found"); }
