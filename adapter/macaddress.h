#pragma once

#include "platform/adapters.h"

#include <QString>

#include <cstdint>

// Hardware (MAC) address of the adapter listed first, as "00-0C-29-3A-4B-5C",
// or "mac not found" when there is no adapter or its address cannot be read.
QString GetMacAddress();

// Hardware address of the adapter at position `lana` of the adapter list, or
// "mac not found".
QString GetAdapterAddress(std::uint8_t lana);

// Six bytes in their order, each as two upper-case hexadecimal digits,
// joined by "-".
QString FormatHardwareAddress(const platform::HardwareAddress &address);
