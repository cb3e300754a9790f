// URL splitting: the service URL, and every redirect target a server sends.
#include "fuzz/fuzzcheck.h"
#include "platform/Exception.h"
#include "public_address/httplimits.h"
#include "public_address/httpstatus.h"
#include "public_address/urlsplit.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

// Splits `url` on a client whose previous request went to `host`:`port`.
void Split(const QByteArray &url, QByteArray host, int port)
{
    const QByteArray hostBefore = host;
    try {
        const TUrlParts parts = SplitUrl(url, host, port);
        FUZZ_CHECK(parts.Path.startsWith('/'));
        FUZZ_CHECK(parts.Path.size() <= MaxPath);
        FUZZ_CHECK(parts.Url == url || parts.Url == url + '/');
        FUZZ_CHECK(port >= 1 && port <= 65535);
        FUZZ_CHECK(!host.contains('/'));
        FUZZ_CHECK(!host.contains(':') || host == hostBefore);
        FUZZ_CHECK(!hostBefore.isEmpty() ? !host.isEmpty() : true);
    } catch (const Exception &) {
        // A refused URL leaves the host alone.
        FUZZ_CHECK(host == hostBefore);
    }
}

} // namespace

// Byte 0 picks the client's state before the request; the rest is the URL.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const int ports[] = {0, 80, 8080, 21};
    const std::uint8_t state = data[0];
    const QByteArray url(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    const QByteArray host = state & 4 ? QByteArray("a.example") : QByteArray();
    Split(url, host, ports[state & 3]);

    // The same text as a redirect target.
    try {
        const QByteArray next = RedirectUrl(url, "a.example");
        FUZZ_CHECK(!HasControlCharacters(next));
        if (!next.isEmpty())
            Split(next, "a.example", 80);
    } catch (const Exception &) {
        FUZZ_CHECK(HasControlCharacters(url));
    }
    return 0;
}
