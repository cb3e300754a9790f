#include "icmphelper/filter.h"

#include <seccomp.h>
#include <sys/syscall.h>

#include <initializer_list>

#if defined(__SANITIZE_ADDRESS__)
#define TAVREL_SANITIZER_RUNTIME 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVREL_SANITIZER_RUNTIME 1
#endif
#endif

namespace icmphelper {

bool RestrictSystemCalls()
{
    scmp_filter_ctx filter = ::seccomp_init(SCMP_ACT_KILL_PROCESS);
    if (filter == nullptr)
        return false;
    bool ok = ::seccomp_attr_set(filter, SCMP_FLTATR_CTL_NNP, 1) == 0;
    // Exactly what the serving loop calls: recv() and send() are recvfrom
    // and sendto; the channels arrive by recvmsg and nothing is sent with
    // sendmsg; the clock is the vDSO's unless the clock source forces the
    // call; a poll stopped and continued goes on through restart_syscall.
    // The helper sets no signal handler and ends with _exit().
    for (const int call : {
#ifdef __NR_poll
             SCMP_SYS(poll),
#else
             SCMP_SYS(ppoll), // glibc's poll() where the architecture has no poll
#endif
             SCMP_SYS(recvfrom), SCMP_SYS(recvmsg), SCMP_SYS(sendto), SCMP_SYS(getsockopt), SCMP_SYS(close),
             SCMP_SYS(clock_gettime), SCMP_SYS(restart_syscall), SCMP_SYS(exit_group)})
        ok = ok && ::seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) == 0;
#if TAVREL_SANITIZER_RUNTIME
    // What the sanitizers' run-time does around the calls it watches, and to
    // report a fault (its signal handlers return through rt_sigreturn).
    for (const int call : {SCMP_SYS(sigaltstack), SCMP_SYS(mmap), SCMP_SYS(munmap), SCMP_SYS(madvise),
                           SCMP_SYS(mprotect), SCMP_SYS(write), SCMP_SYS(getpid), SCMP_SYS(gettid), SCMP_SYS(tgkill),
                           SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigaction), SCMP_SYS(sched_yield), SCMP_SYS(futex),
                           SCMP_SYS(rt_sigreturn), SCMP_SYS(exit)})
        ok = ok && ::seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) == 0;
#endif
    ok = ok && ::seccomp_load(filter) == 0;
    // Once loaded, the context stays: freeing it could call the allocator's
    // system calls, which the filter no longer allows.
    if (!ok)
        ::seccomp_release(filter);
    return ok;
}

} // namespace icmphelper
