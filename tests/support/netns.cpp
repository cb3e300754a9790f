/*
 * Gives the test process its own network, UTS and mount namespaces and runs peers in further
 * network namespaces, using unshare, bind mounts and the ip and nsenter commands.
 * EnterPrivateNamespaces has to come first: it mounts the tmpfs and lays a copy over each of three
 * /etc files, and the setters for those files then rewrite the copies. A Peer is a forked child
 * that does nothing but keep its namespace in being; commands enter it through its /proc path,
 * spawned programs and threads through a descriptor opened on it.
 */
#include "tests/support/netns.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace netns {
namespace {

// A tmpfs of its own is mounted here in each test's private mount namespace.
// Not over /tmp: the test programs (and the helpers they start) may live
// there.
const char Scratch[] = "/run/tavrel-test";

// "hosts" gives /run/tavrel-test/etc-hosts, the file that is then mounted over /etc/hosts.
QString EtcCopy(const QString &name) { return QStringLiteral("%1/etc-%2").arg(Scratch, name); }

bool WriteFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // Truncating keeps the inode, so a copy that is already bind-mounted shows its new content at
    // the mount point. Replacing the file by a rename would leave the old one mounted.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

} // namespace

QString ScratchDir() { return QString::fromLatin1(Scratch); }

bool EnterPrivateNamespaces(QString *whyNot)
{
    if (geteuid() != 0) {
        *whyNot = QStringLiteral("needs root to make network namespaces");
        return false;
    }
    if (unshare(CLONE_NEWNET | CLONE_NEWUTS | CLONE_NEWNS) != 0) {
        *whyNot = QStringLiteral("cannot make namespaces: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Mounts made from here on stay in this process's namespace.
    if (mkdir(Scratch, 0755) != 0 && errno != EEXIST) {
        *whyNot = QStringLiteral("cannot make %1: %2").arg(QString::fromLatin1(Scratch), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Where / is a shared mount, later mounts would spread back to the rest of the system, so the
    // whole tree is made private before the tmpfs is mounted.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tavrel-test", Scratch, "tmpfs", 0, "mode=1777") != 0) {
        *whyNot = QStringLiteral("cannot mount privately: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    for (const char *name : {"hosts", "resolv.conf", "nsswitch.conf"}) {
        const QString copy = EtcCopy(QString::fromLatin1(name));
        const QString target = QStringLiteral("/etc/%1").arg(QString::fromLatin1(name));
        // A dangling or missing /etc file gets an empty one to mount over.
        if (!QFile::exists(target))
            WriteFile(target, {});
        // A bind mount needs an existing source, so the copy is made empty here and gets its
        // content after the loop.
        if (!WriteFile(copy, {}) ||
            mount(qPrintable(copy), qPrintable(target), nullptr, MS_BIND, nullptr) != 0) {
            *whyNot = QStringLiteral("cannot replace %1: %2").arg(target, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
    }
    SetHosts("127.0.0.1 localhost\n");
    UseHostsFileOnly();
    SetHostName("tavrel-test");
    if (Run(QStringLiteral("ip link set lo up")) != 0) {
        *whyNot = QStringLiteral("cannot bring up the loopback interface (is iproute2 installed?)");
        return false;
    }
    return true;
}

int Run(const QString &command)
{
    std::fflush(nullptr);
    const int status = std::system(qPrintable(command));
    // An exit with 3 gives 3, a death by signal 9 gives 137, as a shell reports it.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool MustRun(const QString &command)
{
    const int status = Run(command);
    // qFail records the failure but does not leave the test function, so callers need the returned
    // bool to stop.
    if (status != 0)
        QTest::qFail(qPrintable(QStringLiteral("'%1' exited with %2").arg(command).arg(status)), __FILE__, __LINE__);
    return status == 0;
}

void SetEtcFile(const QString &name, const QByteArray &content)
{
    // The copy is bind-mounted over /etc/<name>; rewriting it in place
    // changes what every lookup of this process reads from now on.
    WriteFile(EtcCopy(name), content);
}

void SetHosts(const QByteArray &content) { SetEtcFile(QStringLiteral("hosts"), content); }

void SetHostName(const QByteArray &name) { sethostname(name.constData(), static_cast<size_t>(name.size())); }

void UseDnsServer(const QString &address)
{
    SetEtcFile(QStringLiteral("resolv.conf"),
               QStringLiteral("nameserver %1\noptions timeout:1 attempts:1\n").arg(address).toLatin1());
    SetEtcFile(QStringLiteral("nsswitch.conf"), "hosts: files dns\n");
}

void UseHostsFileOnly()
{
    // Without "dns" in nsswitch.conf no server is asked, so no nameserver line is needed here.
    SetEtcFile(QStringLiteral("resolv.conf"), "options timeout:1 attempts:1\n");
    SetEtcFile(QStringLiteral("nsswitch.conf"), "hosts: files\n");
}

Peer::Peer()
{
    // The child reports over this pipe once it has unshared. Without the wait, the parent could
    // open the child's /proc entry too early and get the test's own namespace.
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0)
        return;
    const pid_t parent = getpid();
    FPid = fork();
    if (FPid == 0) {
        // Only async-signal-safe calls between fork and _exit.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, no death signal would come; the changed
        // parent pid shows that case.
        if (getppid() != parent)
            _exit(1);
        const char ok = unshare(CLONE_NEWNET) == 0 ? '1' : '0';
        (void)!write(ready[1], &ok, 1);
        for (;;)
            pause();
    }
    // With our copy of the write end closed, a child that dies before writing makes the read
    // return 0 instead of blocking.
    close(ready[1]);
    char ok = '0';
    if (FPid < 0 || read(ready[0], &ok, 1) != 1 || ok != '1') {
        // FNetFd stays -1 here. A child that answered '0' is still waiting in pause() and is ended
        // by the destructor.
        close(ready[0]);
        return;
    }
    close(ready[0]);
    FNetFd = open(qPrintable(NetnsPath()), O_RDONLY | O_CLOEXEC);
    Run(QStringLiteral("ip link set lo up"));
}

Peer::~Peer()
{
    for (const pid_t pid : FSpawned) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (FNetFd >= 0)
        close(FNetFd);
    // The check matters: kill(-1, SIGKILL) after a failed fork would hit every process that root
    // may signal.
    if (FPid > 0) {
        kill(FPid, SIGKILL);
        waitpid(FPid, nullptr, 0);
    }
}

QString Peer::NetnsPath() const { return QStringLiteral("/proc/%1/ns/net").arg(FPid); }

// The far end is created directly in the namespace of process FPid, so its address has to be set
// from inside the peer. The first step that fails ends the chain.
bool Peer::Link(const QString &localName, const QString &localCidr, const QString &peerName,
                const QString &peerCidr)
{
    // netns:: spelled out: inside Peer, a bare MustRun would be the peer's.
    return netns::MustRun(QStringLiteral("ip link add %1 type veth peer name %2 netns %3")
                              .arg(localName, peerName)
                              .arg(FPid)) &&
           netns::MustRun(QStringLiteral("ip addr add %1 dev %2 && ip link set %2 up").arg(localCidr, localName)) &&
           Peer::MustRun(QStringLiteral("ip addr add %1 dev %2 && ip link set %2 up").arg(peerCidr, peerName));
}

int Peer::Run(const QString &command) const
{
    QString quoted = command;
    // Each quote closes the string, adds an escaped quote and reopens it: echo 'a' is passed as
    // 'echo '\''a'\'''.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return netns::Run(QStringLiteral("nsenter --net=%1 sh -c '%2'").arg(NetnsPath(), quoted));
}

bool Peer::MustRun(const QString &command) const
{
    const int status = Run(command);
    if (status != 0)
        QTest::qFail(qPrintable(QStringLiteral("in peer: '%1' exited with %2").arg(command).arg(status)), __FILE__, __LINE__);
    return status == 0;
}

pid_t Peer::Spawn(const QStringList &argv)
{
    // The arguments are converted before the fork, since the child of a threaded process should
    // not allocate. `storage` owns the bytes that `args` points to.
    std::vector<QByteArray> storage;
    for (const QString &arg : argv)
        storage.push_back(arg.toLocal8Bit());
    std::vector<char *> args;
    for (QByteArray &arg : storage)
        args.push_back(arg.data());
    args.push_back(nullptr);

    std::fflush(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // This setting survives exec. It is tied to the thread that forked, so call Spawn from one
        // that lasts as long as the program is needed.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent || setns(FNetFd, CLONE_NEWNET) != 0)
            _exit(127);
        execvp(args[0], args.data());
        _exit(127);
    }
    if (pid > 0)
        FSpawned.push_back(pid);
    // A positive pid says only that the fork worked; a failed setns or exec shows later as exit
    // status 127.
    return pid;
}

std::thread Peer::InPeer(std::function<void()> body) const
{
    // setns moves only the calling thread. The descriptor is captured by value but not duplicated,
    // so the Peer must live at least until the thread has joined.
    const int fd = FNetFd;
    return std::thread([fd, body = std::move(body)] {
        if (setns(fd, CLONE_NEWNET) != 0) {
            std::fprintf(stderr, "setns into peer failed: %s\n", std::strerror(errno));
            return;
        }
        body();
    });
}

} // namespace netns
