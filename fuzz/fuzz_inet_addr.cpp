// The dotted-address parser takes whatever the user typed.
#include "platform/winsock.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    const std::uint32_t address = winsock::inet_addr(text.c_str());
    // Whatever the text, the result is one 32-bit value; reading it back as
    // dotted text must give something inet_addr accepts again.
    if (address != winsock::INADDR_NONE_VALUE) {
        in_addr in{};
        in.s_addr = address;
        const std::string dotted = winsock::inet_ntoa(in);
        if (winsock::inet_addr(dotted.c_str()) != address)
            __builtin_trap();
    }
    return 0;
}
