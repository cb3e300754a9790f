#include "public_address/stunclient.h"

#include "platform/winsock.h"
#include "public_address/stunsearch.h"

#include <QEventLoop>
#include <QPointer>

TStunClient::TStunClient(QObject *owner) : QObject(owner)
{
    winsock::WSADATA data;
    FStarted = winsock::WSAStartup(0x0101, &data) == 0;
}

TStunClient::~TStunClient()
{
    if (FStarted)
        winsock::WSACleanup();
}

TStunAnswer TStunClient::Ask(const QList<TStunServer> &servers)
{
    if (FBusy || !FStarted)
        return {};
    FBusy = true;
    const QPointer<TStunClient> self(this);

    // The search runs on the window's events; this loop only waits for its
    // end, for the program's end or for this client to go.
    QEventLoop loop;
    std::optional<TStunAnswer> answer;
    TStunSearch search(servers, FServerTimeout, FSearchTimeout);
    connect(&search, &TStunSearch::Finished, &loop, [&](std::optional<quint32> address) {
        answer = TStunAnswer{false, address};
        loop.quit();
    });
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    search.Start();
    if (!answer)
        loop.exec();

    if (self.isNull())
        return {true, std::nullopt};
    FBusy = false;
    return answer.value_or(TStunAnswer{true, std::nullopt});
}
