/*
 * Turns the error numbers POSIX calls leave behind into those Winsock callers compare against.
 * WsaErrorFromErrno uses a table with an arithmetic fallback; WsaErrorFromResolver maps the
 * resolver's own codes and hands over to the former when the cause lies in errno. A zero code
 * stays zero in both, so success survives the translation.
 */
#include "winsock.h"

#include <cerrno>

namespace winsock {

int WsaErrorFromErrno(int error)
{
    switch (error) {
    case 0: return 0;
    case EINTR: return 10004;
    case EBADF: return 10009;
    case EPERM:
    case EACCES: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE:
    case ENFILE: return 10024;
    // Linux gives EAGAIN the same value, so this label serves both; a second one would not
    // compile.
    case EWOULDBLOCK: return 10035;
    case EINPROGRESS: return 10036;
    case EALREADY: return 10037;
    case ENOTSOCK: return 10038;
    case EDESTADDRREQ: return 10039;
    case EMSGSIZE: return 10040;
    case EPROTOTYPE: return 10041;
    case ENOPROTOOPT: return 10042;
    case EPROTONOSUPPORT: return 10043;
    case ESOCKTNOSUPPORT: return 10044;
    case EOPNOTSUPP: return 10045;
    case EPFNOSUPPORT: return 10046;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ENETRESET: return 10052;
    case ECONNABORTED: return 10053;
    // Writing to a closed connection (EPIPE) counts as a reset, so callers need only one test.
    case ECONNRESET:
    case EPIPE: return 10054;
    case ENOBUFS:
    case ENOMEM: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case ESHUTDOWN: return 10058;
    case ETOOMANYREFS: return 10059;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case ELOOP: return 10062;
    case ENAMETOOLONG: return 10063;
    case EHOSTDOWN: return 10064;
    case EHOSTUNREACH: return 10065;
    case ENOTEMPTY: return 10066;
    case EUSERS: return 10068;
    case EDQUOT: return 10069;
    case ESTALE: return 10070;
    case EREMOTE: return 10071;
    // For example, EIO (5) becomes 10005, while a negative number becomes 10022.
    default:
        // The first 34 errno values are numbered alike on BSD and Linux, so
        // Winsock's "10000 + BSD number" holds for them; anything else has no
        // Winsock counterpart and is reported as an invalid argument.
        return error > 0 && error <= 34 ? 10000 + error : 10022;
    }
}

int WsaErrorFromResolver(int herror, int error)
{
    switch (herror) {
    case HOST_NOT_FOUND: return 11001;
    case TRY_AGAIN: return 11002;
    case NO_RECOVERY: return 11003;
    case NO_DATA: return 11004;
    // The cause is in errno here; should that be 0, the failure still gets a nonzero number.
    case NETDB_INTERNAL: return error != 0 ? WsaErrorFromErrno(error) : 11003;
    default: return herror == 0 ? 0 : 11003;
    }
}

} // namespace winsock
