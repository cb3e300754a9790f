#include "Unit1.h"
#include "connection.h"
#include "formfixture.h"
#include "netns.h"
#include "statusbar.h"

#include <QTest>

#include <arpa/inet.h>
#include <linux/audit.h>
#include <linux/filter.h>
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
// seccomp filter), the state is read from /proc/net/route and the links'
// flags, and the watch is tried again from time to time, each try reading
// the state. Once the filter is in, this process never opens a netlink
// socket again, so routes are changed here through the older ioctl
// interface; a process of its own for that reason.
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

    // Adds or deletes the default route via 10.1.0.2 (SIOCADDRT, SIOCDELRT).
    static bool DefaultRoute(unsigned long request)
    {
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
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const bool done = fd >= 0 && ::ioctl(fd, request, &route) == 0;
        if (fd >= 0)
            ::close(fd);
        return done;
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

    std::unique_ptr<netns::Peer> FPeer;

private slots:
    void initTestCase()
    {
        netns::MustRun(QStringLiteral("ip link set lo up"));
        FPeer = std::make_unique<netns::Peer>();
        QVERIFY(FPeer->Link(QStringLiteral("veth0"), QStringLiteral("10.1.0.1/24"), QStringLiteral("peer0"),
                            QStringLiteral("10.1.0.2/24")));
        QTRY_VERIFY(netns::Run(QStringLiteral("ip link show veth0 | grep -q 'state UP'")) == 0);
        netns::MustRun(QStringLiteral("ip route add default via 10.1.0.2"));
        if (!ForbidNetlink())
            QSKIP("no seccomp filter on this machine");
        QCOMPARE(::socket(AF_NETLINK, SOCK_RAW, 0), -1);
        QCOMPARE(errno, EAFNOSUPPORT);
    }

    void stateReadWithoutNetlink()
    {
        QVERIFY(IsOnline());
        QVERIFY(DefaultRoute(SIOCDELRT));
        QVERIFY(!IsOnline());
        QVERIFY(DefaultRoute(SIOCADDRT));
        QVERIFY(IsOnline());
        QVERIFY(LinkUp(false)); // takes the route with it
        QVERIFY(!IsOnline());
        QVERIFY(LinkUp(true));
        // Possible once the link has its subnet again.
        QVERIFY(QTest::qWaitFor([] { return DefaultRoute(SIOCADDRT); }, 5000));
        QTRY_VERIFY(IsOnline());
    }

    // The panel follows at the watch's next try: after 1 s, then 2 s, 4 s...
    void panelFollowsAtTheWatchsTries()
    {
        FormFixture f;
        TStatusBar &bar = *f.Form->StatusBar1;
        QVERIFY(!f.Form->Timer2->Watching());
        QCOMPARE(bar.PanelText(0), QStringLiteral(" Online"));
        // Deadlines: a try late on a loaded machine delays the next ones too,
        // which are at most MaxRetryDelay apart.
        constexpr int deadline = platform::TConnectionWatch::MaxRetryDelay + 10000;
        QVERIFY(DefaultRoute(SIOCDELRT));
        QTRY_COMPARE_WITH_TIMEOUT(bar.PanelText(0), QStringLiteral(" Offline"), deadline);
        QVERIFY(DefaultRoute(SIOCADDRT));
        QTRY_COMPARE_WITH_TIMEOUT(bar.PanelText(0), QStringLiteral(" Online"), deadline);
        QVERIFY(!f.Form->Timer2->Watching());
        QVERIFY(f.Messages.All.empty());
    }
};

TAVREL_NETNS_TEST_MAIN(TestConnectionFallback)
#include "tst_connection_fallback.moc"
