// tavrel-icmp as the package installs it (a copy with cap_net_raw) and as
// anyone may start it: by an ordinary user, with whatever standard input,
// arguments and descriptors, saying anything on its sockets. It must send
// only what the window may send, hand back only replies to what left, end
// instead of spinning, and serve nothing where it cannot be made safe.

#include "icmphelper/protocol.h"
#include "icmpwire/icmpwire.h"
#include "ping/icmp.h"
#include "platform/unix/rawicmphelper.h"
#include "tests/support/helperwire.h"
#include "tests/support/netns.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <vector>

extern char **environ;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t Loopback = 0x0100007F; // 127.0.0.1 in network byte order

// An echo message (request 8, reply 0) with `identifier` as it stands in
// memory, 16 data bytes and a valid checksum unless `breakChecksum`.
Bytes Icmp(std::uint8_t type, std::uint16_t identifier, bool breakChecksum = false)
{
    Bytes m(8 + 16, 0xA7);
    m[0] = type;
    m[1] = m[2] = m[3] = 0;
    std::memcpy(&m[4], &identifier, 2);
    m[6] = 0;
    m[7] = 1;
    icmpwire::WriteChecksum(m);
    if (breakChecksum)
        m[icmpwire::ChecksumAt] ^= 1;
    return m;
}

// A message of the protocol: the request header and `icmp`.
Bytes Request(std::uint32_t tag, std::uint32_t address, const Bytes &icmp)
{
    icmphelper::TEchoRequest request;
    request.Length = std::uint16_t(icmp.size());
    request.Tag = tag;
    request.Address = address;
    std::memcpy(request.Icmp, icmp.data(), std::min(icmp.size(), sizeof request.Icmp));
    Bytes bytes(icmphelper::EchoRequestHeader + icmp.size());
    std::memcpy(bytes.data(), &request, std::min(bytes.size(), sizeof request));
    return bytes;
}

bool SendBytes(int fd, const Bytes &bytes)
{
    return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
}

// The next message on `fd` within `ms`; nothing when none came; an empty
// one when the other end closed.
std::optional<Bytes> Next(int fd, int ms = 3000)
{
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, ms) != 1)
        return std::nullopt;
    Bytes bytes(2048);
    const ssize_t n = ::recv(fd, bytes.data(), bytes.size(), MSG_DONTWAIT);
    if (n < 0)
        return std::nullopt;
    bytes.resize(std::size_t(n));
    return bytes;
}

// The next verdict on `fd`, skipping replies.
std::optional<icmphelper::TVerdict> NextVerdict(int fd)
{
    while (const std::optional<Bytes> m = Next(fd)) {
        if (m->empty())
            return std::nullopt;
        if (m->size() == sizeof(icmphelper::TVerdict) && (*m)[0] == std::uint8_t(icmphelper::TMessage::Verdict)) {
            icmphelper::TVerdict verdict;
            std::memcpy(&verdict, m->data(), sizeof verdict);
            return verdict;
        }
    }
    return std::nullopt;
}

// Identifiers of the echo replies that come on `fd` within `ms`.
QList<std::uint16_t> RepliesWithin(int fd, int ms)
{
    QList<std::uint16_t> identifiers;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        const std::optional<Bytes> m = Next(fd, int(ms - timer.elapsed()));
        if (!m || m->empty())
            break;
        if ((*m)[0] != std::uint8_t(icmphelper::TMessage::EchoReply) || m->size() < icmphelper::EchoReplyHeader + 28)
            continue;
        std::uint16_t identifier;
        std::memcpy(&identifier, m->data() + icmphelper::EchoReplyHeader + 24, 2);
        identifiers << identifier;
    }
    return identifiers;
}

// The identifier a verdict names, as the field's bytes stand in memory.
std::uint16_t IdentifierOf(const icmphelper::TVerdict &verdict)
{
    std::uint16_t identifier;
    std::memcpy(&identifier, verdict.Identifier, sizeof identifier);
    return identifier;
}

// An echo reply to 127.0.0.1 that nobody asked for, from this (root)
// process, sent from `from` (network byte order).
bool ForgeReply(std::uint16_t identifier, std::uint32_t from = Loopback)
{
    const int s = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (s < 0)
        return false;
    sockaddr_in own{};
    own.sin_family = AF_INET;
    own.sin_addr.s_addr = from;
    const Bytes reply = Icmp(0, identifier);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = Loopback;
    const bool sent = ::bind(s, reinterpret_cast<sockaddr *>(&own), sizeof own) == 0 &&
                      ::sendto(s, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to) ==
                          ssize_t(reply.size());
    ::close(s);
    return sent;
}

// An echo request to `to` (network byte order) from a ping socket of the
// user and group `uid`, bound to `identifier` (as the field's bytes stand
// in memory): what any local user in net.ipv4.ping_group_range may send.
bool PingSocketRequest(uid_t uid, std::uint16_t identifier, std::uint32_t to)
{
    const pid_t child = ::fork();
    if (child == 0) {
        // Only system calls here: the test's threads are not in this copy.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0)
            ::_exit(2);
        const int s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
        sockaddr_in own{};
        own.sin_family = AF_INET;
        own.sin_port = identifier; // a ping socket's port is its identifier
        if (s < 0 || ::bind(s, reinterpret_cast<sockaddr *>(&own), sizeof own) != 0)
            ::_exit(3);
        // The kernel writes the identifier and the checksum.
        const std::uint8_t request[8 + 16] = {8, 0, 0, 0, 0, 0, 0, 1};
        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        peer.sin_addr.s_addr = to;
        ::_exit(::sendto(s, request, sizeof request, 0, reinterpret_cast<sockaddr *>(&peer), sizeof peer) ==
                        ssize_t(sizeof request)
                    ? 0
                    : 4);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Whether `fd`'s other end has closed: poll says hang-up, a read says 0.
bool EndedWithin(int fd, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        const std::optional<Bytes> m = Next(fd, int(ms - timer.elapsed()));
        if (m && m->empty())
            return true;
    }
    return false;
}

// The helper, started by root through icmp_jail as the user nobody, with
// `input` as its standard input (-1: our end of a new socket pair),
// standard error to a file, and `extra` descriptors left open.
class HelperRun
{
public:
    HelperRun(const QString &program, const QStringList &jailOptions = {}, const QStringList &arguments = {},
              int input = -1, const std::vector<int> &extra = {})
        : FError(netns::ScratchDir() + QStringLiteral("/helper-%1.err").arg(++FSerial))
    {
        int theirs = input;
        if (input < 0) {
            int pair[2];
            if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
                return;
            Control = pair[0];
            theirs = pair[1];
        }
        QStringList argv{QStringLiteral(ICMP_JAIL_PROGRAM)};
        argv << jailOptions << program << arguments;
        std::vector<QByteArray> storage;
        for (const QString &a : argv)
            storage.push_back(a.toLocal8Bit());
        std::vector<char *> pointers;
        for (QByteArray &a : storage)
            pointers.push_back(a.data());
        pointers.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, theirs, STDIN_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, FError.toLocal8Bit().constData(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (const int fd : extra) // left open across exec, as a careless parent would
            (void)::fcntl(fd, F_SETFD, 0);
        const bool spawned = posix_spawn(&Pid, ICMP_JAIL_PROGRAM, &actions, nullptr, pointers.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        if (input < 0)
            ::close(theirs);
        if (!spawned)
            Pid = -1;
    }
    ~HelperRun()
    {
        if (Control >= 0)
            ::close(Control);
        if (Pid > 0) {
            ::kill(Pid, SIGKILL);
            ::waitpid(Pid, nullptr, 0);
        }
    }
    HelperRun(const HelperRun &) = delete;
    HelperRun &operator=(const HelperRun &) = delete;

    // The hello, once it is ready to serve.
    std::optional<icmphelper::THello> Hello() const
    {
        const std::optional<Bytes> m = Next(Control);
        if (!m || m->size() != sizeof(icmphelper::THello))
            return std::nullopt;
        icmphelper::THello hello;
        std::memcpy(&hello, m->data(), sizeof hello);
        return hello;
    }

    // Its exit code once it has ended within `ms`; nothing while it runs.
    std::optional<int> ExitCodeWithin(int ms)
    {
        QElapsedTimer timer;
        timer.start();
        do {
            int status = 0;
            if (::waitpid(Pid, &status, WNOHANG) == Pid) {
                Pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            QTest::qWait(10);
        } while (timer.elapsed() < ms);
        return std::nullopt;
    }

    // Processor time it has used, in ms.
    long CpuMs() const
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(Pid));
        if (!stat.open(QIODevice::ReadOnly))
            return -1;
        // Fields 14 and 15 (utime, stime), counted from the state after the
        // name in parentheses.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> after = text.mid(text.lastIndexOf(')') + 2).split(' ');
        const long ticks = after.value(11).toLong() + after.value(12).toLong();
        return ticks * 1000 / ::sysconf(_SC_CLK_TCK);
    }

    QByteArray ErrorOutput() const
    {
        QFile file(FError);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QStringList Descriptors() const
    {
        return QDir(QStringLiteral("/proc/%1/fd").arg(Pid)).entryList(QDir::Files | QDir::System);
    }

    pid_t Pid = -1;
    int Control = -1;

private:
    static inline int FSerial = 0;
    QString FError;
};

bool OpenPingRange()
{
    QFile file(QStringLiteral("/proc/sys/net/ipv4/ping_group_range"));
    return file.open(QIODevice::WriteOnly) && file.write("0 2147483647") > 0;
}

} // namespace

class TestIcmpHelper : public QObject
{
    Q_OBJECT
    QString FHelper;

    // A helper that said hello, with one channel; started as nobody, or with
    // `jailOptions` as another user.
    struct Serving {
        explicit Serving(const QString &program, const QStringList &jailOptions = {}) : Run(program, jailOptions)
        {
            Ok = Run.Control >= 0 && Run.Hello().has_value() && (Channel = helperwire::HandOverChannel(Run.Control)) >= 0;
        }
        ~Serving()
        {
            if (Channel >= 0)
                ::close(Channel);
        }
        HelperRun Run;
        int Channel = -1;
        bool Ok = false;
    };

private slots:
    void initTestCase()
    {
        // The package's copy: the only file with the capability, reachable
        // by an ordinary user.
        const QString folder = netns::ScratchDir() + QStringLiteral("/libexec");
        QVERIFY(QDir().mkpath(folder));
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                          QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
        FHelper = folder + QStringLiteral("/tavrel-icmp");
        QFile::remove(FHelper);
        QVERIFY(QFile::copy(QStringLiteral(TAVREL_ICMP_HELPER_PROGRAM), FHelper));
        QFile::setPermissions(FHelper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                           QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
        if (QProcess::execute(QStringLiteral("setcap"), {QStringLiteral("cap_net_raw+ep"), FHelper}) != 0)
            QSKIP("cannot give the helper's copy a capability here (setcap from libcap2-bin, a file system with xattrs)");
    }

    // The request leaves with the channel's identifier, not the one the
    // caller wrote, and its answer comes back.
    void servesEchoRequestsAndSaysWhichLeft()
    {
        Serving s(FHelper);
        QVERIFY(s.Ok);
        QVERIFY(SendBytes(s.Channel, Request(7, Loopback, Icmp(8, 0x5151))));
        const std::optional<icmphelper::TVerdict> first = NextVerdict(s.Channel);
        QVERIFY(first);
        QCOMPARE(first->Tag, 7u);
        QCOMPARE(first->Sent, 1);
        const std::uint16_t identifier = IdentifierOf(*first);
        QCOMPARE(RepliesWithin(s.Channel, 1000), QList<std::uint16_t>{identifier});

        QVERIFY(SendBytes(s.Channel, Request(8, Loopback, Icmp(13, identifier)))); // a timestamp request
        const std::optional<icmphelper::TVerdict> second = NextVerdict(s.Channel);
        QVERIFY(second);
        QCOMPARE(second->Tag, 8u);
        QCOMPARE(second->Sent, 0);
        QCOMPARE(IdentifierOf(*second), identifier); // one per channel
        QCOMPARE(RepliesWithin(s.Channel, 500), QList<std::uint16_t>{});
    }

    // Channels of one helper never share an identifier, and each gets only
    // its own replies.
    void eachChannelItsOwnIdentifier()
    {
        Serving s(FHelper);
        QVERIFY(s.Ok);
        std::vector<int> channels{s.Channel};
        for (int i = 1; i < 8; ++i) {
            channels.push_back(helperwire::HandOverChannel(s.Run.Control));
            QVERIFY(channels.back() >= 0);
        }
        QList<std::uint16_t> identifiers;
        for (std::size_t i = 0; i < channels.size(); ++i) {
            QVERIFY(SendBytes(channels[i], Request(std::uint32_t(i), Loopback, Icmp(8, 0x1111))));
            const std::optional<icmphelper::TVerdict> verdict = NextVerdict(channels[i]);
            QVERIFY(verdict && verdict->Sent == 1);
            QVERIFY2(!identifiers.contains(IdentifierOf(*verdict)), "two channels with one identifier");
            identifiers << IdentifierOf(*verdict);
        }
        for (std::size_t i = 0; i < channels.size(); ++i)
            QCOMPARE(RepliesWithin(channels[i], 300), QList<std::uint16_t>{identifiers[qsizetype(i)]});
        for (std::size_t i = 1; i < channels.size(); ++i)
            ::close(channels[i]);
    }

    // Another local user gets neither a window's replies nor an answer into
    // its channel: writing the window's identifier into a request of its
    // own helper changes nothing (the helper writes its own), and a reply
    // with that identifier from a host the channel did not ping (the
    // user's ping socket asking another loopback address, a forged reply
    // from one) is handed to nobody.
    void otherUsersNeitherReadNorInject()
    {
        Serving window(FHelper); // as nobody
        Serving other(FHelper, {QStringLiteral("--uid"), QStringLiteral("4242")});
        QVERIFY(window.Ok && other.Ok);
        QVERIFY(SendBytes(window.Channel, Request(1, Loopback, Icmp(8, 0))));
        const std::optional<icmphelper::TVerdict> mine = NextVerdict(window.Channel);
        QVERIFY(mine && mine->Sent == 1);
        const std::uint16_t identifier = IdentifierOf(*mine);
        QCOMPARE(RepliesWithin(window.Channel, 500), QList<std::uint16_t>{identifier});

        QVERIFY(SendBytes(other.Channel, Request(1, Loopback, Icmp(8, identifier))));
        const std::optional<icmphelper::TVerdict> theirs = NextVerdict(other.Channel);
        QVERIFY(theirs && theirs->Sent == 1);
        if (IdentifierOf(*theirs) == identifier)
            QSKIP("the two helpers drew the same identifier (1 in 65,536)");
        // Both ping the same host again: each sees its own reply alone.
        QVERIFY(SendBytes(window.Channel, Request(2, Loopback, Icmp(8, 0))));
        QVERIFY(SendBytes(other.Channel, Request(2, Loopback, Icmp(8, identifier))));
        QCOMPARE(RepliesWithin(other.Channel, 1000),
                 (QList<std::uint16_t>{IdentifierOf(*theirs), IdentifierOf(*theirs)}));
        QCOMPARE(RepliesWithin(window.Channel, 1000), QList<std::uint16_t>{identifier});

        const std::uint32_t elsewhere = htonl(0x7F000003); // 127.0.0.3
        QVERIFY(PingSocketRequest(4242, identifier, elsewhere));
        QVERIFY(ForgeReply(identifier, elsewhere));
        QCOMPARE(RepliesWithin(window.Channel, 1000), QList<std::uint16_t>{});
        // The forged reply from the pinged host itself still counts: only
        // the window's sequence numbers can tell that one.
        QVERIFY(ForgeReply(identifier, Loopback));
        QCOMPARE(RepliesWithin(window.Channel, 1000), QList<std::uint16_t>{identifier});
    }

    // Replies come only from hosts a request left for: not after one
    // refused, however it was refused.
    void refusedRequestsOpenNoDestination_data()
    {
        QTest::addColumn<QByteArray>("refused"); // a request message
        const auto bytes = [](const Bytes &b) { return QByteArray(reinterpret_cast<const char *>(b.data()), qsizetype(b.size())); };
        QTest::newRow("bad checksum") << bytes(Request(1, Loopback, Icmp(8, 0x6161, true)));
        QTest::newRow("multicast") << bytes(Request(1, htonl(0xE0000001), Icmp(8, 0x6161)));
        QTest::newRow("an echo reply") << bytes(Request(1, Loopback, Icmp(0, 0x6161)));
    }
    void refusedRequestsOpenNoDestination()
    {
        QFETCH(QByteArray, refused);
        Serving s(FHelper);
        QVERIFY(s.Ok);
        QVERIFY(SendBytes(s.Channel, Bytes(refused.begin(), refused.end())));
        const std::optional<icmphelper::TVerdict> verdict = NextVerdict(s.Channel);
        QVERIFY(verdict);
        QCOMPARE(verdict->Sent, 0);
        const std::uint16_t identifier = IdentifierOf(*verdict);
        QVERIFY(ForgeReply(identifier));
        QCOMPARE(RepliesWithin(s.Channel, 500), QList<std::uint16_t>{});
        QVERIFY(SendBytes(s.Channel, Request(2, Loopback, Icmp(8, 0x6262))));
        QCOMPARE(RepliesWithin(s.Channel, 1000), QList<std::uint16_t>{identifier});
    }

    void rateLimitHolds()
    {
        Serving s(FHelper);
        QVERIFY(s.Ok);
        for (std::uint32_t tag = 0; tag < 50; ++tag)
            QVERIFY(SendBytes(s.Channel, Request(tag, Loopback, Icmp(8, 0x7171))));
        int sent = 0;
        for (std::uint32_t tag = 0; tag < 50; ++tag) {
            const std::optional<icmphelper::TVerdict> verdict = NextVerdict(s.Channel);
            QVERIFY(verdict);
            QCOMPARE(verdict->Tag, tag);
            sent += verdict->Sent;
        }
        // A burst of 8, and a few more if the 50 took a while to come.
        QVERIFY2(sent >= 8 && sent < 20, qPrintable(QString::number(sent)));
    }

    // What a caller says that is no request ends the channel, or on the
    // control socket the helper; neither spins, and the helper goes on
    // serving other channels when one ends.
    void hostileInputEndsWithoutSpinning_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QByteArray>("message"); // empty: a half-close
        QTest::addColumn<bool>("helperEnds");
        QTest::newRow("control: garbage") << "control" << QByteArray("\x45\x00garbage", 9) << true;
        QTest::newRow("control: half-closed") << "control" << QByteArray() << true;
        QTest::newRow("control: empty message") << "control" << QByteArray("", 0) << true;
        QTest::newRow("control: a request") << "control"
                                            << QByteArray(reinterpret_cast<const char *>(Request(1, Loopback, Icmp(8, 1)).data()), 12 + 24)
                                            << true;
        QTest::newRow("channel: garbage") << "channel" << QByteArray("\x03garbage", 8) << false;
        QTest::newRow("channel: half-closed") << "channel" << QByteArray() << false;
        QTest::newRow("channel: length that lies") << "channel"
                                                   << QByteArray(reinterpret_cast<const char *>(Request(1, Loopback, Icmp(8, 1)).data()), 12 + 20)
                                                   << false;
        QTest::newRow("channel: a verdict") << "channel" << QByteArray("\x04\x01\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00", 12) << false;
        QTest::newRow("channel: too long") << "channel" << QByteArray(4000, '\x03') << false;
    }
    void hostileInputEndsWithoutSpinning()
    {
        QFETCH(QString, where);
        QFETCH(QByteArray, message);
        QFETCH(bool, helperEnds);
        Serving s(FHelper);
        QVERIFY(s.Ok);
        const int other = helperwire::HandOverChannel(s.Run.Control);
        QVERIFY(other >= 0);
        const int target = where == QLatin1String("control") ? s.Run.Control : s.Channel;
        const long before = s.Run.CpuMs();
        if (message.isNull())
            QCOMPARE(::shutdown(target, SHUT_WR), 0);
        else if (message.isEmpty())
            QCOMPARE(::send(target, "", 0, MSG_NOSIGNAL), 0);
        else
            QVERIFY(SendBytes(target, Bytes(message.begin(), message.end())));

        if (helperEnds) {
            QCOMPARE(s.Run.ExitCodeWithin(5000), std::optional<int>(0));
            return;
        }
        QVERIFY(EndedWithin(s.Channel, 3000));
        // The helper itself serves on, and idles.
        QVERIFY(SendBytes(other, Request(9, Loopback, Icmp(8, 0x8181))));
        const std::optional<icmphelper::TVerdict> verdict = NextVerdict(other);
        QVERIFY(verdict);
        QCOMPARE(verdict->Sent, 1);
        QTest::qWait(1000);
        const long used = s.Run.CpuMs() - before;
        QVERIFY2(used < 300, qPrintable(QStringLiteral("%1 ms of processor time in a second").arg(used)));
        ::close(other);
    }

    // Started by hand, not as the window starts it: it ends at once with
    // a message, and sends nothing.
    void misuseEndsAtOnce_data()
    {
        QTest::addColumn<QString>("input"); // what standard input is
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("arguments") << "pair" << QStringList{QStringLiteral("--help")};
        QTest::newRow("standard input a file") << "file" << QStringList{};
        QTest::newRow("standard input a pipe") << "pipe" << QStringList{};
        QTest::newRow("standard input a stream socket") << "stream" << QStringList{};
    }
    void misuseEndsAtOnce()
    {
        QFETCH(QString, input);
        QFETCH(QStringList, arguments);
        int fds[2] = {-1, -1};
        if (input == QLatin1String("file"))
            fds[0] = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        else if (input == QLatin1String("pipe"))
            QCOMPARE(::pipe2(fds, O_CLOEXEC), 0);
        else if (input == QLatin1String("stream"))
            QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        HelperRun run(FHelper, {}, arguments, fds[0]);
        QVERIFY(run.Pid > 0);
        QCOMPARE(run.ExitCodeWithin(5000), std::optional<int>(2));
        QVERIFY2(run.ErrorOutput().startsWith("tavrel-icmp: "), run.ErrorOutput().constData());
        for (const int fd : fds) {
            if (fd >= 0)
                ::close(fd);
        }
    }

    // Descriptors a careless (or hostile) parent leaves open are closed
    // before the helper serves: it holds its socket, the raw socket and the
    // standard three, nothing else.
    void foreignDescriptorsAreClosed()
    {
        const int file = ::open(qPrintable(netns::ScratchDir() + QStringLiteral("/secret")), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        const int udp = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        QVERIFY(file >= 0 && udp >= 0);
        HelperRun run(FHelper, {}, {}, -1, {file, udp});
        QVERIFY(run.Hello());
        QCOMPARE(run.Descriptors(), (QStringList{"0", "1", "2", "3"}));
        ::close(file);
        ::close(udp);
    }

    // Where its own system-call filter cannot be loaded (a container's
    // profile refuses seccomp()), the helper serves nothing and says why;
    // the window then pings the other way.
    void refusedFilterServesNothing()
    {
        HelperRun run(FHelper, {QStringLiteral("--refuse-seccomp")});
        QVERIFY(run.Pid > 0);
        QCOMPARE(run.ExitCodeWithin(5000), std::optional<int>(3));
        QVERIFY2(run.ErrorOutput().contains("seccomp"), run.ErrorOutput().constData());
        QCOMPARE(Next(run.Control, 100), std::optional<Bytes>(Bytes{})); // no hello: the end
    }
    void windowPingsTheOtherWayWhenTheFilterIsRefused_data()
    {
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<int>("way");
        QTest::newRow("filter loads") << false << int(IcmpByRawSocket);
        QTest::newRow("filter refused") << true << int(IcmpByEchoFunctions);
    }
    void windowPingsTheOtherWayWhenTheFilterIsRefused()
    {
        QFETCH(bool, refuse);
        QFETCH(int, way);
        const QString wrapper = netns::ScratchDir() + QStringLiteral("/helper-%1.sh").arg(refuse);
        QFile script(wrapper);
        QVERIFY(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write(QStringLiteral("#!/bin/sh\nexec %1 %2 %3\n")
                         .arg(QStringLiteral(ICMP_JAIL_PROGRAM), refuse ? QStringLiteral("--refuse-seccomp") : QString(), FHelper)
                         .toLocal8Bit());
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::ExeOwner));
        QVERIFY(rawicmp::StartHelper(wrapper.toStdString()));
        ProbeIcmpAccess();
        QCOMPARE(int(IcmpAccess), way);

        // Either way the ping is answered.
        int answers = 0;
        TPing ping(nullptr);
        ping.OnPing = [&](QObject *, std::int32_t status, std::int32_t, std::int32_t) { answers += status == 0; };
        ping.SetHostname(QStringLiteral("127.0.0.1"));
        ping.SendPing();
        QTRY_COMPARE(answers, 1);
        rawicmp::StopHelper();
    }
};

namespace {

// The test's namespaces, where ping sockets are open to every group.
bool Prepare(QString *reason)
{
    if (!netns::EnterPrivateNamespaces(reason))
        return false;
    if (!OpenPingRange()) {
        *reason = QStringLiteral("cannot open net.ipv4.ping_group_range");
        return false;
    }
    return true;
}

} // namespace

TAVREL_PREPARED_TEST_MAIN(TestIcmpHelper, Prepare, QCoreApplication)
#include "tst_icmphelper.moc"
