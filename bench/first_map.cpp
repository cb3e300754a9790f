// Starts a program on the X server in $DISPLAY and reports, on one line:
//   <ms from exec to its first window mapped> <ms to its first frame drawn>
//   <peak resident KiB after that frame> <CPU ms its threads used until then>
// The map is seen as MapNotify on the root window (SubstructureNotifyMask) of
// a window that is not override-redirect (Wine maps a 1x1 one of its own
// just before a program's first window), the frame as the first damage to the screen after it; the listener is in
// place before the program is started, so nothing is polled or slept on.
// The program is killed once the figures are read.
//
//   first_map PROGRAM [ARGS...]
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto Deadline = std::chrono::seconds(20);

struct XcbFree {
    void operator()(void *p) const { std::free(p); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, XcbFree>;

struct Connection {
    xcb_connection_t *c = nullptr;
    ~Connection()
    {
        if (c != nullptr)
            xcb_disconnect(c);
    }
};

long PeakResidentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

// CPU time of all the process's threads, from the scheduler's own account.
double CpuMs(pid_t pid)
{
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code ec;
    double ns = 0;
    for (const auto &task : std::filesystem::directory_iterator(tasks, ec)) {
        std::ifstream schedstat(task.path() / "schedstat");
        double run = 0;
        if (schedstat >> run)
            ns += run;
    }
    return ns / 1e6;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Ends the program and collects it, whatever happened: killed, as a program
// that hangs must not hold the benchmark up.
struct Child {
    pid_t pid = -1;
    ~Child()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    Connection x;
    x.c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x.c) != 0) {
        std::fprintf(stderr, "first_map: cannot open the display\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x.c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x.c, root, XCB_CW_EVENT_MASK, &mask);

    const xcb_query_extension_reply_t *damageExt = xcb_get_extension_data(x.c, &xcb_damage_id);
    if (damageExt == nullptr || damageExt->present == 0) {
        std::fprintf(stderr, "first_map: the X server has no DAMAGE extension\n");
        return 1;
    }
    XcbReply<xcb_damage_query_version_reply_t> version(xcb_damage_query_version_reply(
        x.c, xcb_damage_query_version(x.c, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
        nullptr));
    const xcb_damage_damage_t damage = xcb_generate_id(x.c);
    xcb_damage_create(x.c, damage, root, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
    xcb_damage_subtract(x.c, damage, XCB_NONE, XCB_NONE);
    // A round trip: the server has the selections before the program starts.
    XcbReply<xcb_get_input_focus_reply_t> sync(
        xcb_get_input_focus_reply(x.c, xcb_get_input_focus(x.c), nullptr));

    Child child;
    const Clock::time_point start = Clock::now();
    if (const int err = posix_spawn(&child.pid, argv[1], nullptr, nullptr, argv + 1, environ);
        err != 0) {
        child.pid = -1;
        std::fprintf(stderr, "first_map: cannot start %s: %s\n", argv[1], std::strerror(err));
        return 1;
    }

    Clock::time_point mapped{}, drawn{};
    const int fd = xcb_get_file_descriptor(x.c);
    while (drawn == Clock::time_point{}) {
        while (std::unique_ptr<xcb_generic_event_t, XcbFree> event{xcb_poll_for_event(x.c)}) {
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_MAP_NOTIFY && mapped == Clock::time_point{} &&
                reinterpret_cast<const xcb_map_notify_event_t *>(event.get())->override_redirect == 0) {
                mapped = Clock::now();
                // Whatever reached the screen before belongs to someone else.
                xcb_damage_subtract(x.c, damage, XCB_NONE, XCB_NONE);
                xcb_flush(x.c);
            } else if (type == damageExt->first_event + XCB_DAMAGE_NOTIFY) {
                if (mapped != Clock::time_point{}) {
                    drawn = Clock::now();
                    break;
                }
                xcb_damage_subtract(x.c, damage, XCB_NONE, XCB_NONE);
                xcb_flush(x.c);
            }
        }
        if (drawn != Clock::time_point{})
            break;
        if (xcb_connection_has_error(x.c) != 0) {
            std::fprintf(stderr, "first_map: lost the display\n");
            return 1;
        }
        int status = 0;
        if (::waitpid(child.pid, &status, WNOHANG) == child.pid) {
            child.pid = -1;
            std::fprintf(stderr, "first_map: %s ended before its window was drawn\n", argv[1]);
            return 1;
        }
        const auto left = Deadline - (Clock::now() - start);
        if (left <= Clock::duration::zero()) {
            std::fprintf(stderr, "first_map: no window from %s within %lld s\n", argv[1],
                         static_cast<long long>(Deadline.count()));
            return 1;
        }
        // Wakes on X events; the child's end is seen at the latest a second later.
        pollfd p{fd, POLLIN, 0};
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
        if (::poll(&p, 1, static_cast<int>(std::min<long long>(ms, 1000))) < 0 && errno != EINTR)
            return 1;
    }

    const long peak = PeakResidentKiB(child.pid);
    const double cpu = CpuMs(child.pid);
    std::printf("%.2f %.2f %ld %.2f\n", Ms(mapped - start), Ms(drawn - start), peak, cpu);
    return 0;
}
