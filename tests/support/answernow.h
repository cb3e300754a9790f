#pragma once

// The name lookups asked and waited for in one call, so that a case reads
// as question and answer. The window never waits like this.

#include "lookup/localip.h"
#include "lookup/Winshoes.h"
#include "lookup/WinsockIntf.h"

#include <QSignalSpy>

#include <cstdint>
#include <stdexcept>

namespace answernow {

// Waits for a lookup's Done() unless it finished at once; false when it
// did not come within a minute.
template <typename Lookup>
bool WaitFor(const Lookup &lookup)
{
    if (lookup.Finished())
        return true;
    QSignalSpy done(&lookup, &Lookup::Done);
    return done.wait(60000) && lookup.Finished();
}

// TWinshoe::HostToIP's answer: the address, and `out` as its out text (the
// host text itself when it raises).
inline std::uint32_t HostToIP(const QString &host, QString &out)
{
    out = host;
    const auto question = TWinshoe::HostToIP(host);
    if (!WaitFor(*question))
        throw std::runtime_error("no answer from HostToIP");
    out = question->Text();
    return question->Address();
}

// TWinshoe::IPToHost's answer.
inline QString IPToHost(const QString &address)
{
    const auto question = TWinshoe::IPToHost(address);
    if (!WaitFor(*question))
        throw std::runtime_error("no answer from IPToHost");
    return question->Text();
}

// The same as one text each: the out text or host name, or "#<number>"
// when the lookup raised.
inline QString HostToIPText(const QString &host)
{
    QString out;
    try {
        HostToIP(host, out);
    } catch (const EWinshoeSocketError &e) {
        return QStringLiteral("#%1").arg(e.ErrorNumber);
    }
    return out;
}
inline QString IPToHostText(const QString &address)
{
    try {
        return IPToHost(address);
    } catch (const EWinshoeSocketError &e) {
        return QStringLiteral("#%1").arg(e.ErrorNumber);
    }
}

// "Lokale IP"'s text for position `index`.
inline QString GetLocalIP(int index)
{
    const TLocalIPLookup lookup(index);
    if (!WaitFor(lookup))
        return QStringLiteral("no answer");
    return lookup.Result();
}

} // namespace answernow
