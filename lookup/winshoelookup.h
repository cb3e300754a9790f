#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class THostLookup;
struct THostQuery;
struct TIPv6Address;

// One question of "Host to IP" or "IP to Host" (TWinshoe::HostToIP and
// IPToHost): their rules around the one asynchronous lookup, which asks
// through GWinsockIntf on a thread of its own. Questions the rules answer
// without the resolver (LOCALHOST, a numeric address, text with a NUL)
// are finished at once.
class TWinshoeLookup final : public QObject
{
    Q_OBJECT
public:
    enum class TKind { HostToIP, IPToHost };

    // Made by TWinshoe::HostToIP and IPToHost, which ask the question.
    TWinshoeLookup(TKind kind, QString question);
    ~TWinshoeLookup() override;

    bool Finished() const { return FFinished; }
    // The text asked about, as given.
    const QString &Question() const { return FQuestion; }
    // Once finished: HostToIP's out text (the dotted quad, an IPv6 address's
    // text form, or the host text itself) or IPToHost's host name (possibly empty). Raises
    // EWinshoeSocketError when the lookup failed with a number its rules
    // do not tolerate.
    QString Text() const;
    // Once finished: HostToIP's address (network byte order); all one bits
    // when a lookup failed quietly.
    std::uint32_t Address() const { return FAddress; }

signals:
    // Once, when the answer comes in after the question was asked.
    void Done();

private:
    friend class TWinshoe;

    void Finish(std::uint32_t address, QString text);
    void Fail(std::int32_t error);
    void Ask(std::uint32_t address);
    void Ask(const TIPv6Address &address);
    void Ask(const THostQuery &query);
    void Answered();

    TKind FKind;
    QString FQuestion;
    std::unique_ptr<THostLookup> FLookup;
    bool FFinished = false;
    std::uint32_t FAddress = 0xFFFFFFFFu;
    QString FText;
    std::optional<std::int32_t> FError;
};
