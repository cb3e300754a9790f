#include "public_address/stunclient.h"

#include "platform/winsock.h"
#include "public_address/stunsearch.h"

TStunClient::TStunClient(QObject *owner) : QObject(owner)
{
    winsock::WSADATA data;
    FStarted = winsock::WSAStartup(0x0101, &data) == 0;
}

TStunClient::~TStunClient()
{
    FSearch.reset();
    if (FStarted)
        winsock::WSACleanup();
}

bool TStunClient::Ask(const QList<TStunServer> &servers)
{
    if (Busy() || !FStarted)
        return false;
    FSearch = std::make_unique<TStunSearch>(servers, FServerTimeout, FSearchTimeout);
    // A child as well: let go below, it goes with the client at the latest.
    FSearch->setParent(this);
    connect(FSearch.get(), &TStunSearch::Finished, this, [this](std::optional<quint32> address) {
        // Told from inside the search: it goes once control is back.
        FSearch.release()->deleteLater();
        emit Finished(address);
    });
    // With no server left to wait for, Finished() comes before this returns.
    FSearch->Start();
    return true;
}

void TStunClient::Abandon() { FSearch.reset(); }
