#pragma once

#include <QObject>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One asynchronous lookup of a name's IPv4 addresses by the system's
// resolver, in the manner of WSAAsyncGetHostByName: getaddrinfo runs on a
// thread of its own and the answer is announced by Done(), delivered through
// the event loop of the thread the lookup lives on, so the GUI thread can
// wait for it in its event loop.
//
// Destroying the lookup before the answer is in abandons it: the thread
// finishes on its own and frees what it shared, so no one ever waits for a
// slow resolver. Every lookup asks the resolver afresh; nothing is cached.
class THostLookup final : public QObject
{
    Q_OBJECT
public:
    explicit THostLookup(const std::string &name);
    ~THostLookup();
    THostLookup(const THostLookup &) = delete;
    THostLookup &operator=(const THostLookup &) = delete;

    // Whether the answer is in. A lookup that cannot be started (a name
    // with a NUL, no descriptor or thread to be had) is finished at once,
    // with no address.
    bool Finished() const;
    // The addresses in the resolver's order, each in network byte order;
    // empty for an unknown name, a failed lookup, or before Finished().
    std::vector<std::uint32_t> Addresses() const;

signals:
    // Once, when the answer comes in after the constructor returned (a
    // lookup finished at once has nothing to announce).
    void Done();

private:
    struct TShared;
    std::shared_ptr<TShared> FShared;
};
