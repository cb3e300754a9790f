// The echo functions' reading of a ping socket: answers and the entries of
// its error queue (ICMP errors quoting a request), and the reply record
// they turn into.
#include "fuzz/fuzzcheck.h"
#include "platform/unix/pingreply.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace icmpdll;

// Byte 0: bit 0 read from the error queue, bit 1 the entry is described,
// bit 2 by an ICMP error, bit 3 with its sender; bytes 1-2 the waiting
// request's sequence; 3 type, 4 code, 5 errno, 6 the request's data size,
// 7 time-to-live; the rest: the message.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 8)
        return 0;
    const std::uint8_t flags = data[0];
    const auto sequence = static_cast<std::uint16_t>(data[1] << 8 | data[2]);
    const WORD requestSize = data[6];
    const std::vector<std::uint8_t> message(data + 8, data + size);
    const IPAddr destination = 0x0200070A; // 10.7.0.2
    const IPAddr sender = 0x0300070A;

    TPingSocketRead read;
    read.Message = message;
    read.From = sender;
    read.Ttl = data[7];
    read.FromErrorQueue = flags & 1;
    if (flags & 2) {
        TQueuedError error;
        error.FromIcmp = flags & 4;
        error.Type = data[3];
        error.Code = data[4];
        error.Errno = data[5];
        if (flags & 8)
            error.Offender = 0x0100080A;
        read.Error = error;
    }

    const std::optional<TPingSocketAnswer> answer = MatchPingSocketRead(read, sequence, destination);
    if (!answer)
        return 0;
    FUZZ_CHECK(message.size() >= 8);
    FUZZ_CHECK((message[6] << 8 | message[7]) == sequence);
    if (read.FromErrorQueue) {
        FUZZ_CHECK(read.Error.has_value());
        FUZZ_CHECK(answer->Status != IP_SUCCESS);
        FUZZ_CHECK(answer->Data.empty());
    } else {
        FUZZ_CHECK(message[0] == 0);
        FUZZ_CHECK(answer->Status == IP_SUCCESS && answer->Address == sender);
        FUZZ_CHECK(answer->Data.data() == message.data() + 8 && answer->Data.size() == message.size() - 8);
    }

    // The smallest reply buffer the echo functions take, and one byte less.
    std::vector<std::uint8_t> reply(sizeof(ICMP_ECHO_REPLY) + requestSize + 8);
    FUZZ_CHECK(!WriteEchoReply(*answer, 5, requestSize, reply.data(), static_cast<DWORD>(reply.size() - 1)));
    FUZZ_CHECK(WriteEchoReply(*answer, 5, requestSize, reply.data(), static_cast<DWORD>(reply.size())));
    ICMP_ECHO_REPLY record;
    std::memcpy(&record, reply.data(), sizeof record);
    FUZZ_CHECK(record.Status == answer->Status && record.Address == answer->Address);
    FUZZ_CHECK(record.DataSize <= requestSize && record.DataSize <= answer->Data.size());
    FUZZ_CHECK(record.DataSize == 0 ||
               std::memcmp(reply.data() + sizeof record, answer->Data.data(), record.DataSize) == 0);
    return 0;
}
