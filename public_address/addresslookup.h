#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>

#include <memory>
#include <optional>

class THostLookup;

// The IPv4 address of one host for the public-address group: a dotted
// quad is taken as it is, any other name is asked of the system's resolver,
// which has until `deadline` to answer. Destroying it before the answer is
// in abandons the lookup unharmed.
class TAddressLookup final : public QObject
{
    Q_OBJECT
public:
    TAddressLookup(const QByteArray &host, QDeadlineTimer deadline);
    ~TAddressLookup() override;

    // Whether the answer is in; at once for a dotted quad.
    bool IsFinished() const { return FFinished; }
    // The first address (network byte order); nothing for an unknown name,
    // when the deadline came first, or before IsFinished().
    std::optional<quint32> Address() const { return FAddress; }

signals:
    // Once, when the answer comes in (or the deadline passes) after the
    // constructor returned.
    void Finished();

private:
    void Finish(std::optional<quint32> address);

    std::unique_ptr<THostLookup> FLookup;
    bool FFinished = false;
    std::optional<quint32> FAddress;
};
