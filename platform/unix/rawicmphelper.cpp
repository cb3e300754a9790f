#include "platform/unix/rawicmphelper.h"

#include "icmphelper/capabilities.h"
#include "icmphelper/protocol.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/auxv.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char **environ;

namespace rawicmp {
namespace {

// The helper says its word as soon as it has set itself up; this only
// bounds the wait for one that hangs.
constexpr int HelloWaitMs = 3000;
// A helper that ended is started again at most this often, so that one
// that cannot stay up is not started at every tick.
constexpr std::chrono::minutes RestartInterval{1};

// The one helper of this process.
struct THelper {
    int Control = -1;
    pid_t Pid = -1;
    bool HelloRead = false;
    std::optional<bool> OptionTestPassed;
    // Where it was started from, and whether one ever served: only then is
    // it started again when it ends.
    std::string Program;
    bool Served = false;
    std::optional<std::chrono::steady_clock::time_point> LastRestart;
};
THelper helper;

std::string ProgramFolder()
{
    std::array<char, PATH_MAX> path{};
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0)
        return {};
    std::string exe(path.data(), static_cast<std::size_t>(n));
    return exe.substr(0, exe.rfind('/'));
}

std::string InstalledHelper()
{
    const std::string folder = ProgramFolder();
    if (folder.empty())
        return {};
    for (const char *relative : {"tavrel-icmp", TAVREL_ICMP_HELPER_FROM_BINDIR}) {
        const std::string candidate = folder + '/' + relative;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// Descriptors 0 to 2 of this process may be closed; a socket there must not
// be mistaken for them in the spawn's set-up.
int AboveStandardDescriptors(int fd)
{
    if (fd > STDERR_FILENO)
        return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(fd);
    return moved;
}

void Forget()
{
    if (helper.Control >= 0)
        ::close(helper.Control);
    helper.Control = -1;
    helper.OptionTestPassed.reset();
    helper.HelloRead = true;
}

// Starts helper.Program, with its end of a new control socket as its
// standard input.
bool Spawn()
{
    helper.Control = -1;
    helper.Pid = -1;
    helper.HelloRead = false;
    helper.OptionTestPassed.reset();
    int pair[2];
    if (helper.Program.empty() || ::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
        Forget();
        return false;
    }
    const int ours = AboveStandardDescriptors(pair[0]);
    const int theirs = AboveStandardDescriptors(pair[1]);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    // Its end of the pair as standard input, nothing on standard output;
    // standard error stays ours, for its word on why it cannot serve.
    ::posix_spawn_file_actions_adddup2(&actions, theirs, STDIN_FILENO);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    char name[] = "tavrel-icmp";
    char *argv[] = {name, nullptr};
    pid_t pid = -1;
    const bool started = ours >= 0 && theirs >= 0 &&
                         ::posix_spawn(&pid, helper.Program.c_str(), &actions, nullptr, argv, environ) == 0;
    ::posix_spawn_file_actions_destroy(&actions);
    if (theirs >= 0)
        ::close(theirs);
    helper.Control = ours;
    if (!started) {
        Forget();
        return false;
    }
    helper.Pid = pid;
    return true;
}

void Reap()
{
    if (helper.Pid > 0) {
        // Closing the control socket ends it; this makes sure, and reaps it.
        (void)::kill(helper.Pid, SIGKILL);
        (void)::waitpid(helper.Pid, nullptr, 0);
    }
    helper.Pid = -1;
}

// A helper that served has ended (killed, out of memory): a new one, if
// the last restart is a minute back. Whether it serves.
bool Restart()
{
    if (!helper.Served)
        return false;
    const auto now = std::chrono::steady_clock::now();
    if (helper.LastRestart && now - *helper.LastRestart < RestartInterval)
        return false;
    helper.LastRestart = now;
    Forget();
    Reap();
    return Spawn() && OptionTest().has_value();
}

} // namespace

bool StartHelper(const std::string &program)
{
    StopHelper();
    helper = THelper{};
    helper.Program = program.empty() ? InstalledHelper() : program;
    return Spawn();
}

void StopHelper()
{
    Forget();
    Reap();
}

std::optional<bool> OptionTest()
{
    if (helper.HelloRead || helper.Control < 0)
        return helper.OptionTestPassed;
    helper.HelloRead = true;
    pollfd ready{helper.Control, POLLIN, 0};
    icmphelper::THello hello;
    std::array<std::uint8_t, sizeof hello + 1> bytes{};
    if (::poll(&ready, 1, HelloWaitMs) != 1 ||
        ::recv(helper.Control, bytes.data(), bytes.size(), MSG_DONTWAIT) != static_cast<ssize_t>(sizeof hello)) {
        Forget();
        return std::nullopt;
    }
    std::memcpy(&hello, bytes.data(), sizeof hello);
    if (hello.Type != icmphelper::TMessage::Hello || hello.Version != icmphelper::ProtocolVersion) {
        Forget();
        return std::nullopt;
    }
    helper.OptionTestPassed = hello.OptionTestPassed != 0;
    helper.Served = true;
    return helper.OptionTestPassed;
}

namespace {

// -1 and errno when it could not be handed over.
int HandOverChannel()
{
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
        return -1;
    icmphelper::TAddChannel message;
    iovec part{&message, sizeof message};
    alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int))> control{};
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    header.msg_control = control.data();
    header.msg_controllen = control.size();
    cmsghdr *c = CMSG_FIRSTHDR(&header);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &pair[1], sizeof pair[1]);
    const bool handed = ::sendmsg(helper.Control, &header, MSG_DONTWAIT | MSG_NOSIGNAL) ==
                        static_cast<ssize_t>(sizeof message);
    const int error = errno;
    ::close(pair[1]);
    if (!handed) {
        ::close(pair[0]);
        errno = error;
        return -1;
    }
    return pair[0];
}

} // namespace

int OpenChannel()
{
    // A helper that has ended shows here: its control socket is closed.
    // Then once more with a new one, where one may be started.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!OptionTest() && !Restart())
            return -1;
        const int channel = HandOverChannel();
        if (channel >= 0 || errno == EAGAIN)
            return channel;
        Forget();
    }
    return -1;
}

void DropRaisedPrivileges()
{
    if (::getauxval(AT_SECURE) == 0)
        return;
    (void)::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    if (!icmphelper::DropEveryCapability()) {
        std::fputs("tavrel: cannot give up the program file's capabilities\n", stderr);
        std::_Exit(1);
    }
}

} // namespace rawicmp
