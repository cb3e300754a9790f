/*
 * Finds one IPv4 address, either at once in the constructor or later through the event loop. The
 * resolver's answer and the deadline timer race, and both end in Finish(), where the first one
 * wins.
 */
#include "public_address/addresslookup.h"

#include "platform/hostlookup.h"
#include "platform/winsock.h"

#include <QTimer>

#include <chrono>
#include <vector>

namespace {

std::optional<quint32> FirstAddress(const THostLookup &lookup)
{
    const std::vector<std::uint32_t> addresses = lookup.Addresses();
    if (addresses.empty())
        return std::nullopt;
    return addresses.front();
}

} // namespace

TAddressLookup::TAddressLookup(const QByteArray &host, QDeadlineTimer deadline)
{
    const quint32 dotted = winsock::inet_addr(host.constData());
    if (dotted != winsock::INADDR_NONE_VALUE) {
        // Nobody can be connected to Finished() yet, so callers must check IsFinished() before
        // they wait for the signal.
        Finish(dotted);
        return;
    }
    // The resolver runs on a thread of its own; its answer comes through
    // the event loop.
    FLookup = std::make_unique<THostLookup>(host.toStdString());
    connect(FLookup.get(), &THostLookup::Done, this, [this] { Finish(FirstAddress(*FLookup)); });
    if (FLookup->Finished()) {
        Finish(FirstAddress(*FLookup));
        return;
    }
    // A deadline without end reports -1 as its remaining time, which is no usable timer interval.
    if (!deadline.isForever())
        QTimer::singleShot(std::chrono::milliseconds(deadline.remainingTime()), Qt::PreciseTimer, this,
                           [this] { Finish(std::nullopt); });
}

// Defined here because the unique_ptr needs the complete THostLookup to delete it.
TAddressLookup::~TAddressLookup() = default;

void TAddressLookup::Finish(std::optional<quint32> address)
{
    if (FFinished)
        return;
    FFinished = true;
    FAddress = address;
    emit Finished();
}
