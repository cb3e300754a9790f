// Starts a program as the user nobody, as any local user could start it;
// run by root, so that the program's own file capability is what it gets:
//   icmp_jail [--uid N] [--refuse-seccomp] PROGRAM [ARGUMENT...]
// With --uid N it runs as user and group N instead (another local user).
// Standard input, output, error and every other open descriptor pass on
// unchanged. With --refuse-seccomp the program runs under a system-call
// filter of ours that refuses seccomp() and prctl(PR_SET_SECCOMP), as the
// profile of some containers does.
#include <seccomp.h>

#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool RefuseSeccomp()
{
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (filter == nullptr)
        return false;
    // Root may load it without no_new_privs, which would keep the file's
    // capability from the program.
    const bool ok = seccomp_attr_set(filter, SCMP_FLTATR_CTL_NNP, 0) == 0 &&
                    seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(seccomp), 0) == 0 &&
                    seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(prctl), 1,
                                     SCMP_A0(SCMP_CMP_EQ, PR_SET_SECCOMP)) == 0 &&
                    seccomp_load(filter) == 0;
    seccomp_release(filter);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    int first = 1;
    long uid = -1;
    if (argc > 2 && std::strcmp(argv[1], "--uid") == 0) {
        uid = std::strtol(argv[2], nullptr, 10);
        first += 2;
    }
    if (argc > first && std::strcmp(argv[first], "--refuse-seccomp") == 0) {
        if (!RefuseSeccomp()) {
            std::perror("icmp_jail: filter");
            return 125;
        }
        ++first;
    }
    if (first >= argc) {
        std::fputs("usage: icmp_jail [--uid N] [--refuse-seccomp] PROGRAM [ARGUMENT...]\n", stderr);
        return 125;
    }
    const passwd *nobody = getpwnam("nobody");
    const group *nogroup = getgrnam("nogroup");
    if (nobody == nullptr || nogroup == nullptr) {
        std::fputs("icmp_jail: no user nobody\n", stderr);
        return 125;
    }
    const uid_t asUser = uid > 0 ? static_cast<uid_t>(uid) : nobody->pw_uid;
    const gid_t asGroup = uid > 0 ? static_cast<gid_t>(uid) : nogroup->gr_gid;
    if (setgroups(0, nullptr) != 0 || setresgid(asGroup, asGroup, asGroup) != 0 || setresuid(asUser, asUser, asUser) != 0) {
        std::perror("icmp_jail: nobody");
        return 125;
    }
    execv(argv[first], argv + first);
    std::perror("icmp_jail: exec");
    return 126;
}
