/*
 * Turns the hardware address of an adapter, picked by its place in the platform's list, into text;
 * a position past the end of the list gives "mac not found" rather than an error.
 */
#include "adapter/macaddress.h"

namespace {

QString MacNotFound() { return QStringLiteral("mac not found"); }

} // namespace

QString GetMacAddress()
{
    // The list is read afresh on every call; only its first adapter counts.
    if (platform::AdapterAddresses().empty())
        return MacNotFound();
    return GetAdapterAddress(0);
}

QString GetAdapterAddress(std::uint8_t lana)
{
    const std::vector<platform::HardwareAddress> adapters = platform::AdapterAddresses();
    if (lana >= adapters.size())
        return MacNotFound();
    return FormatHardwareAddress(adapters[lana]);
}

QString FormatHardwareAddress(const platform::HardwareAddress &address)
{
    static const char digits[] = "0123456789ABCDEF";
    QString text;
    text.reserve(17);
    for (std::size_t i = 0; i < address.size(); ++i) {
        if (i > 0)
            text += QLatin1Char('-');
        // High half first: a byte 0x3A gives "3", then "A", and 0x0C keeps its leading zero.
        text += QLatin1Char(digits[address[i] >> 4]);
        text += QLatin1Char(digits[address[i] & 0x0F]);
    }
    return text;
}
