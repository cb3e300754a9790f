// The whole fetch of the HTTP client over scripted responses: status
// handling, redirects, cookies carried from one request (and one click) to
// the next. No request it sends may carry a line the server smuggled in,
// and nothing it keeps grows past its bound.
#include "fuzz/fuzzcheck.h"
#include "platform/Exception.h"
#include "platform/winsock.h"
#include "public_address/bodytext.h"
#include "public_address/httperrors.h"
#include "public_address/httplimits.h"
#include "public_address/httpstatus.h"
#include "public_address/httpfetch.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

const QByteArray Separator = "<<NEXT>>";
const QByteArray ServiceUrl = "http://ip.tavrel.example.org/hcounter/ip.php";

// What the scripted servers are, shared by every exchange of one input.
struct TScript {
    QList<QByteArray> responses; // one per connection, in order
    qsizetype next = 0;
    qsizetype piece = 4096;     // bytes handed out per Receive
    bool resetBeforeRequest = false;
    bool resetAfterResponse = false; // the last bytes end in a reset, not a close
    bool unknownNames = false;
    int exchanges = 0;
};

// Checks one request head as it goes on the wire.
void CheckRequest(const QByteArray &head, bool viaProxy, const QByteArray &cookie)
{
    FUZZ_CHECK(head.endsWith("\r\n"));
    const QList<QByteArray> lines = head.chopped(2).split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (i + 1 < lines.size()) {
            FUZZ_CHECK(line.endsWith('\r'));
            line.chop(1);
        }
        FUZZ_CHECK(!HasControlCharacters(line));
        if (i == 0) {
            FUZZ_CHECK(line.startsWith("GET ") && line.endsWith(" HTTP/1.0"));
            continue;
        }
        const bool known = line.startsWith("Host: ") || line.startsWith("Accept: ") ||
                           line.startsWith("Content-type: ") ||
                           (viaProxy && line == "Proxy-Connection: Keep-Alive") ||
                           (!cookie.isEmpty() && line == "Cookie: " + cookie);
        FUZZ_CHECK(known);
    }
}

class TScriptedStream final : public THttpStream
{
public:
    TScriptedStream(TScript &script, const THttpClientState &client) : FScript(script), FClient(client) {}

    quint32 Resolve(const QByteArray &host) override
    {
        FUZZ_CHECK(!host.isEmpty());
        const quint32 dotted = winsock::inet_addr(host.constData());
        if (dotted != winsock::INADDR_NONE_VALUE)
            return dotted;
        if (FScript.unknownNames)
            throw ESockError(HttpMessage::NoAddress);
        return 0x0100000A; // 10.0.0.1
    }
    void Connect(quint32, int port) override
    {
        FUZZ_CHECK(port >= 1 && port <= 65535);
        if (FScript.next >= FScript.responses.size())
            throw ESockError(HttpMessage::ConnectFailed);
        ++FScript.exchanges;
        FResponse = FScript.responses[FScript.next++];
        FLast = FScript.next == FScript.responses.size();
    }
    bool Send(const QByteArray &bytes) override
    {
        if (FSent == 0) {
            CheckRequest(bytes, !FClient.Proxy.isEmpty(), FClient.HeaderInfo.Cookie);
        } else {
            FUZZ_CHECK(bytes == "\r\n");
        }
        ++FSent;
        return !FScript.resetBeforeRequest;
    }
    qsizetype Receive(char *buffer, qsizetype size) override
    {
        FUZZ_CHECK(size > 0);
        const qsizetype n = std::min({size, FScript.piece, FResponse.size() - FAt});
        if (n == 0 && FLast && FScript.resetAfterResponse)
            throw ESockError(10054);
        std::copy_n(FResponse.constData() + FAt, n, buffer);
        FAt += n;
        return n;
    }

private:
    TScript &FScript;
    const THttpClientState &FClient;
    QByteArray FResponse;
    qsizetype FAt = 0;
    int FSent = 0;
    bool FLast = false;
};

void Fetch(THttpFetch &fetch, TScript &script)
{
    const THttpClientState &client = fetch.State;
    script.exchanges = 0;
    try {
        fetch.Get(ServiceUrl);
        FUZZ_CHECK(script.exchanges >= 1);
    } catch (const Exception &e) {
        FUZZ_CHECK(!e.Message().isEmpty());
    }
    FUZZ_CHECK(script.exchanges <= MaxRedirects + 1);
    FUZZ_CHECK(client.Body.size() <= MaxBody);
    FUZZ_CHECK(client.Header.size() <= MaxHeaderBlock);
    FUZZ_CHECK(!HasControlCharacters(client.HeaderInfo.Cookie));
    FUZZ_CHECK(client.HeaderInfo.Cookie.size() <= MaxHeaderValue);
    FUZZ_CHECK(!HasControlCharacters(client.Host));
    FUZZ_CHECK(client.Port >= 1 && client.Port <= 65535);
    // What the window shows: every byte one character.
    FUZZ_CHECK(BodyText(client.Body).size() == client.Body.size());
}

} // namespace

// Byte 0: bytes per Receive (0 = 4096). Byte 1: bit 0 server resets before
// reading the request, bit 1 the last response ends in a reset, bit 2 names
// do not resolve, bit 3 through a proxy. The rest: the responses of the
// servers, one per connection, separated by "<<NEXT>>". The client fetches
// twice, as two clicks, the second going on where the first stopped.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    TScript script;
    script.piece = data[0] == 0 ? 4096 : data[0];
    script.resetBeforeRequest = data[1] & 1;
    script.resetAfterResponse = data[1] & 2;
    script.unknownNames = data[1] & 4;
    const QByteArray rest(reinterpret_cast<const char *>(data + 2), static_cast<qsizetype>(size - 2));
    qsizetype at = 0;
    for (;;) {
        const qsizetype cut = rest.indexOf(Separator, at);
        script.responses.append(rest.mid(at, cut < 0 ? -1 : cut - at));
        if (cut < 0)
            break;
        at = cut + Separator.size();
    }

    THttpFetch fetch{THttpClientState{}};
    if (data[1] & 8) {
        fetch.State.Proxy = "10.0.0.2";
        fetch.State.ProxyPort = 3128;
    }
    fetch.MakeStream = [&script, &fetch](TSocketHandle) {
        return std::make_unique<TScriptedStream>(script, fetch.State);
    };
    Fetch(fetch, script);
    Fetch(fetch, script);
    return 0;
}
