#pragma once

// Throwaway network set-ups for tests that need the real kernel: the test
// process moves into network, UTS and mount namespaces of its own, with its
// own /etc/hosts, /etc/nsswitch.conf, /etc/resolv.conf and host name, and
// can add peers (further namespaces joined by veth links) to talk to.
// Everything it makes lives in those namespaces and in a tmpfs (ScratchDir())
// inside them, so it vanishes with the process, also when a test fails or
// is killed.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <functional>
#include <thread>
#include <vector>

namespace netns {

// Moves the calling process into its private namespaces; call it first in
// main(), before any thread exists. Returns false, with the reason, where
// that cannot be done (not root, no namespace support).
bool EnterPrivateNamespaces(QString *whyNot);

// Runs a shell command in the test's namespace; returns its exit status.
int Run(const QString &command);
// Like Run, but a failing command fails the current test.
bool MustRun(const QString &command);

// Replaces /etc/<name> (hosts, resolv.conf, nsswitch.conf) for this process.
void SetEtcFile(const QString &name, const QByteArray &content);
void SetHosts(const QByteArray &content);
void SetHostName(const QByteArray &name);
// Names are then looked up in the hosts file, then at this DNS server.
void UseDnsServer(const QString &address);
// Names are looked up in the hosts file only (the default).
void UseHostsFileOnly();

// A further network namespace, held by a child process that dies with the
// test. Link() joins it to the test's namespace with a veth pair.
class Peer
{
public:
    Peer();
    ~Peer();
    Peer(const Peer &) = delete;
    Peer &operator=(const Peer &) = delete;

    pid_t Pid() const { return FPid; }
    QString NetnsPath() const;

    // veth pair: `localName` with `localCidr` here, `peerName` with
    // `peerCidr` in the peer; both ends up.
    bool Link(const QString &localName, const QString &localCidr, const QString &peerName,
              const QString &peerCidr);
    // Runs a shell command inside the peer's namespace; returns its status.
    int Run(const QString &command) const;
    bool MustRun(const QString &command) const;
    // Starts a long-running program inside the peer; it is killed with the
    // peer (and with the test process, whatever ends it).
    pid_t Spawn(const QStringList &argv);
    // Runs `body` on a new thread that lives in the peer's namespace
    // (servers written in the test itself). Join the returned thread.
    std::thread InPeer(std::function<void()> body) const;

private:
    pid_t FPid = -1;
    int FNetFd = -1;
    std::vector<pid_t> FSpawned;
};

// Where tests may write files; a tmpfs private to the test process.
QString ScratchDir();

} // namespace netns

// main() for a test that must prepare its process before any thread exists
// (enter its namespaces, drop a capability): `prepare` takes a QString * for
// the reason and says whether it worked; where not, the test skips (exit code
// 77) with that one-line reason. Then `Application` is made, the statements
// after it run, and the test object runs.
#define TAVREL_PREPARED_TEST_MAIN(TestObject, prepare, Application, ...)                           \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        QString whyNot;                                                                            \
        if (!(prepare)(&whyNot)) {                                                                 \
            std::printf("SKIP: %s\n", qPrintable(whyNot));                                         \
            return 77;                                                                             \
        }                                                                                          \
        Application app(argc, argv);                                                               \
        __VA_ARGS__                                                                                \
        TestObject tc;                                                                             \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }

// main() for a test that needs the namespaces.
#define TAVREL_NETNS_TEST_MAIN(TestObject)                                                         \
    TAVREL_PREPARED_TEST_MAIN(TestObject, netns::EnterPrivateNamespaces, QApplication)
