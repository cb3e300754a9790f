#pragma once

#include <QObject>
#include <QString>

#include <memory>

class THostLookup;

// "Lokale IP": the local host's IPv4 address at position `index` of its
// resolver entry, as dotted-quad text. Where that entry holds only loopback
// addresses, the addresses of the up, non-loopback interfaces (in
// interface-index order) take its place, if there are any. "127.0.0.1" when
// the host's own name does not resolve, empty when the socket library
// cannot start or no address is at `index`. Every lookup asks afresh; it
// never raises.
//
// The host name's lookup runs on the one asynchronous lookup; the answer
// comes by Done(), or at once (Finished() right after construction) when
// the socket library will not start or the host has no name.
class TLocalIPLookup final : public QObject
{
    Q_OBJECT
public:
    explicit TLocalIPLookup(int index);
    ~TLocalIPLookup() override;
    TLocalIPLookup(const TLocalIPLookup &) = delete;
    TLocalIPLookup &operator=(const TLocalIPLookup &) = delete;

    bool Finished() const { return FFinished; }
    // The text for the field, once Finished().
    QString Result() const { return FResult; }

signals:
    void Done();

private:
    void Answered();
    void Finish(QString result);

    int FIndex;
    bool FStarted = false; // our own start-up of the socket library is in force
    bool FFinished = false;
    QString FResult;
    std::unique_ptr<THostLookup> FLookup;
};
