// A settings file's bytes: the value of a key, as the settings read it.
#include "fuzz/fuzzcheck.h"
#include "public_address/inivalue.h"
#include "public_address/settings.h"

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <optional>

// Byte 0 picks the key; the rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArrayView file(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    const QStringView key = data[0] & 1 ? u"StunServers" : u"ServiceHost";
    const std::optional<QString> value = IniValue(file, key);
    if (!value)
        return 0;
    // Quote characters are dropped; a value is never longer than the file.
    FUZZ_CHECK(!value->contains(u'"'));
    FUZZ_CHECK(value->size() <= file.size());
    // A line break only where a quote ran on over it.
    FUZZ_CHECK((!value->contains(u'\n') && !value->contains(u'\r')) || file.contains('"'));
    if (ValidServiceHost(*value))
        FUZZ_CHECK(!value->contains(u' '));
    if (const auto servers = ParseStunServers(*value))
        FUZZ_CHECK(servers->size() <= MaxStunServers);
    return 0;
}
