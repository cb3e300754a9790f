#include "app/statusbar.h"
#include "app/Unit1.h"
#include "platform/connection.h"
#include "tests/support/formfixture.h"
#include "tests/support/netns.h"

#include <QFile>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/if_addr.h>
#include <linux/ipv6.h>
#include <linux/seccomp.h>
#include <net/if.h>
#include <net/route.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>

// Where no netlink socket can be had (a sandbox that forbids the address
// family, as a service manager's RestrictAddressFamilies= does with a
// seccomp filter), the state is read from /proc/net/route,
// /proc/net/ipv6_route, /proc/net/if_inet6 and the links' flags, and the
// watch is tried again from time to time, each try reading the state. Once
// the filter is in, this process never opens a netlink socket again, so
// routes and addresses are changed here through the older ioctl interface;
// a process of its own for that reason.
class TestConnectionFallback : public QObject
{
    Q_OBJECT
private:
    // socket(AF_NETLINK, ...) fails with EAFNOSUPPORT, in every thread.
    static bool ForbidNetlink()
    {
#if defined(__x86_64__)
        constexpr std::uint32_t arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
        constexpr std::uint32_t arch = AUDIT_ARCH_AARCH64;
#else
        return false;
#endif
        sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arch, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_socket, 0, 3),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_NETLINK, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EAFNOSUPPORT),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
        return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
               ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &program) == 0;
    }

    // Adds or deletes a default route (SIOCADDRT, SIOCDELRT): IPv4 via
    // 10.1.0.2, IPv6 via `gateway` on veth0.
    static bool DefaultRoute(int family, unsigned long request, const char *gateway = "2001:db8::2")
    {
        const int fd = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        bool done = false;
        if (family == AF_INET) {
            rtentry route{};
            auto inet = [](sockaddr &to, const char *address) {
                sockaddr_in in{};
                in.sin_family = AF_INET;
                ::inet_pton(AF_INET, address, &in.sin_addr);
                std::memcpy(&to, &in, sizeof in);
            };
            inet(route.rt_dst, "0.0.0.0");
            inet(route.rt_genmask, "0.0.0.0");
            inet(route.rt_gateway, "10.1.0.2");
            route.rt_flags = RTF_UP | RTF_GATEWAY;
            done = fd >= 0 && ::ioctl(fd, request, &route) == 0;
        } else {
            in6_rtmsg route{};
            ::inet_pton(AF_INET6, gateway, &route.rtmsg_gateway);
            route.rtmsg_flags = RTF_UP | RTF_GATEWAY;
            route.rtmsg_ifindex = static_cast<int>(::if_nametoindex("veth0"));
            done = fd >= 0 && ::ioctl(fd, request, &route) == 0;
        }
        if (fd >= 0)
            ::close(fd);
        return done;
    }

    // Adds or deletes veth0's global IPv6 address (SIOCSIFADDR, SIOCDIFADDR).
    static bool GlobalAddress(unsigned long request)
    {
        in6_ifreq address{};
        ::inet_pton(AF_INET6, "2001:db8::1", &address.ifr6_addr);
        address.ifr6_prefixlen = 64;
        address.ifr6_ifindex = static_cast<int>(::if_nametoindex("veth0"));
        const int fd = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const bool done = fd >= 0 && ::ioctl(fd, request, &address) == 0;
        if (fd >= 0)
            ::close(fd);
        return done;
    }

    // Whether veth0's global IPv6 address is there and in use: even with no
    // duplicate check, a new address is tentative until the kernel's work
    // queue gets to it.
    static bool GlobalAddressInUse()
    {
        QFile addresses(QStringLiteral("/proc/net/if_inet6"));
        if (!addresses.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray &line : addresses.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() == 6 && fields[0] == "20010db8000000000000000000000001")
                return (fields[4].toUInt(nullptr, 16) & IFA_F_TENTATIVE) == 0;
        }
        return false;
    }

    // veth0 up with its global IPv6 address, and the default route of
    // `family` the only one: whatever an earlier test left.
    static bool OnlyDefaultRouteOf(int family)
    {
        if (!LinkUp(true) || !QTest::qWaitFor(LinkRunning, 5000))
            return false;
        GlobalAddress(SIOCSIFADDR); // fails where it is there already
        if (!QTest::qWaitFor(GlobalAddressInUse, 5000))
            return false;
        DefaultRoute(AF_INET6, SIOCDELRT, "fe80::2");
        DefaultRoute(family == AF_INET ? AF_INET6 : AF_INET, SIOCDELRT);
        // Possible once the link has its subnet (again).
        return QTest::qWaitFor([&] { return DefaultRoute(family, SIOCADDRT) || errno == EEXIST; }, 5000);
    }

    // Takes veth0 up or down (SIOCSIFFLAGS).
    static bool LinkUp(bool up)
    {
        ifreq request{};
        std::strcpy(request.ifr_name, "veth0");
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        bool done = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
        if (done) {
            request.ifr_flags = static_cast<short>(up ? request.ifr_flags | IFF_UP : request.ifr_flags & ~IFF_UP);
            done = ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
        }
        if (fd >= 0)
            ::close(fd);
        return done;
    }

    // Whether veth0 has its carrier: it follows the link's coming up a
    // moment later.
    static bool LinkRunning()
    {
        ifreq request{};
        std::strcpy(request.ifr_name, "veth0");
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const bool running = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &request) == 0 && (request.ifr_flags & IFF_RUNNING) != 0;
        if (fd >= 0)
            ::close(fd);
        return running;
    }

    std::unique_ptr<netns::Peer> FPeer;

private slots:
    void initTestCase()
    {
        netns::MustRun(QStringLiteral("ip link set lo up"));
        FPeer = std::make_unique<netns::Peer>();
        QVERIFY(FPeer->Link(QStringLiteral("veth0"), QStringLiteral("10.1.0.1/24"), QStringLiteral("peer0"),
                            QStringLiteral("10.1.0.2/24")));
        QTRY_VERIFY(netns::Run(QStringLiteral("ip link show veth0 | grep -q 'state UP'")) == 0);
        // The addresses are usable at once: no duplicate check on either side.
        netns::MustRun(QStringLiteral("sysctl -qw net.ipv6.conf.veth0.accept_dad=0"));
        FPeer->MustRun(QStringLiteral("ip addr add 2001:db8::2/64 dev peer0 nodad && ip addr add fe80::2/64 dev peer0 nodad"));
        if (!ForbidNetlink())
            QSKIP("no seccomp filter on this machine");
        QCOMPARE(::socket(AF_NETLINK, SOCK_RAW, 0), -1);
        QCOMPARE(errno, EAFNOSUPPORT);
    }

    void stateReadWithoutNetlink_data()
    {
        QTest::addColumn<int>("family");
        QTest::newRow("IPv4") << int{AF_INET};
        QTest::newRow("IPv6") << int{AF_INET6};
    }
    void stateReadWithoutNetlink()
    {
        QFETCH(int, family);
        QVERIFY(OnlyDefaultRouteOf(family));
        QVERIFY(IsOnline());
        QVERIFY(DefaultRoute(family, SIOCDELRT));
        QVERIFY(!IsOnline());
        QVERIFY(DefaultRoute(family, SIOCADDRT));
        QVERIFY(IsOnline());
        QVERIFY(LinkUp(false)); // takes the route with it
        QVERIFY(!IsOnline());
        QVERIFY(OnlyDefaultRouteOf(family));
        QTRY_VERIFY(IsOnline());
    }

    // A link with only its link-local IPv6 address reaches its neighbours,
    // nothing beyond.
    void ipv6NeedsAGlobalAddress()
    {
        QVERIFY(OnlyDefaultRouteOf(AF_INET6));
        QVERIFY(DefaultRoute(AF_INET6, SIOCDELRT));
        QVERIFY(DefaultRoute(AF_INET6, SIOCADDRT, "fe80::2"));
        QVERIFY(IsOnline());
        QVERIFY(GlobalAddress(SIOCDIFADDR));
        QVERIFY(!IsOnline());
        QVERIFY(GlobalAddress(SIOCSIFADDR));
        QVERIFY(QTest::qWaitFor(GlobalAddressInUse, 5000));
        QVERIFY(IsOnline());
        QVERIFY(DefaultRoute(AF_INET6, SIOCDELRT, "fe80::2"));
    }

    void panelFollowsAtTheWatchsTries_data() { stateReadWithoutNetlink_data(); }
    // The panel follows at the watch's next try: after 1 s, then 2 s, 4 s...
    void panelFollowsAtTheWatchsTries()
    {
        QFETCH(int, family);
        QVERIFY(OnlyDefaultRouteOf(family));
        FormFixture f;
        TStatusBar &bar = *f.Form->StatusBar1;
        QVERIFY(!f.Form->Timer2->Watching());
        QCOMPARE(bar.PanelText(0), QStringLiteral(" Online"));
        // Deadlines: a try late on a loaded machine delays the next ones too,
        // which are at most MaxRetryDelay apart.
        constexpr int deadline = platform::TConnectionWatch::MaxRetryDelay + 10000;
        QVERIFY(DefaultRoute(family, SIOCDELRT));
        QTRY_COMPARE_WITH_TIMEOUT(bar.PanelText(0), QStringLiteral(" Offline"), deadline);
        QVERIFY(DefaultRoute(family, SIOCADDRT));
        QTRY_COMPARE_WITH_TIMEOUT(bar.PanelText(0), QStringLiteral(" Online"), deadline);
        QVERIFY(!f.Form->Timer2->Watching());
        QVERIFY(f.Messages.All.empty());
    }
};

TAVREL_NETNS_TEST_MAIN(TestConnectionFallback)
#include "tst_connection_fallback.moc"
