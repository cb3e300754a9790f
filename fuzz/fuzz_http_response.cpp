// The response reader: status line, header lines and body, as the bytes of
// a server arrive. However the bytes are cut into pieces, the outcome is
// the same, and no part grows past its bound.
#include "fuzz/fuzzcheck.h"
#include "platform/Exception.h"
#include "public_address/httplimits.h"
#include "public_address/httpresponse.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace {

struct TOutcome {
    int status = 0;
    QByteArray header;
    bool inBody = false;
    QByteArray body;
    QByteArray cookie;
    std::optional<QByteArray> location;
    std::optional<qint64> contentLength;
    QString error;

    bool operator==(const TOutcome &) const = default;
};

TOutcome Read(const QByteArray &bytes, qsizetype piece)
{
    THttpResponseParser parser;
    TOutcome out;
    try {
        for (qsizetype at = 0; at < bytes.size(); at += piece)
            parser.Feed(bytes.constData() + at, std::min(piece, bytes.size() - at));
        parser.Finish();
    } catch (const Exception &e) {
        out.error = e.Message();
    }
    out.status = parser.StatusCode();
    out.header = parser.Header();
    out.inBody = parser.InBody();
    out.body = parser.Body();
    out.cookie = parser.Cookie();
    out.location = parser.Location();
    out.contentLength = parser.ContentLength();
    return out;
}

} // namespace

// Byte 0 sets the size of the pieces; the rest is what the server sends.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype piece = data[0] == 0 ? 4096 : data[0];
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));

    const TOutcome whole = Read(bytes, std::max<qsizetype>(1, bytes.size()));
    const TOutcome pieces = Read(bytes, piece);
    FUZZ_CHECK(whole == pieces);

    FUZZ_CHECK(whole.header.size() <= MaxHeaderBlock);
    FUZZ_CHECK(whole.body.size() <= MaxBody);
    FUZZ_CHECK(whole.cookie.size() <= MaxHeaderValue);
    FUZZ_CHECK(!whole.location || whole.location->size() <= MaxHeaderValue);
    // Nothing is lost or made up: header and body are the bytes that came.
    if (whole.error.isEmpty()) {
        FUZZ_CHECK(whole.inBody);
        FUZZ_CHECK(whole.header + whole.body == bytes);
    } else {
        FUZZ_CHECK(bytes.startsWith(whole.header + whole.body));
    }
    return 0;
}
