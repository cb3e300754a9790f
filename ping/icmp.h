#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

// Placeholder interface of the ICMP echo engine until it lands.
using TPingEvent = std::function<void(QObject *sender, std::int32_t status, std::int32_t ip,
                                      std::int32_t roundtime)>;

class TPing : public QObject
{
    Q_OBJECT
public:
    explicit TPing(QObject *owner);

    std::uint32_t Timeout = 5000;
    QString Hostname;
    TPingEvent OnPing;

    void SendPing();
    void Stop();
};

void ProbeIcmpAccess();
void FreeIcmpDll();
