#include "icmp.h"

TPing::TPing(QObject *owner) : QObject(owner) {}
void TPing::SendPing() {}
void TPing::Stop() {}
void ProbeIcmpAccess() {}
void FreeIcmpDll() {}
