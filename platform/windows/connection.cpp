#include "platform/connection.h"

#include "platform/windows/systemlibrary.h"

#include <winsock2.h>
#include <ws2tcpip.h> // before iphlpapi.h: netioapi.h declares the notifications only after it
#include <windows.h>

#include <iphlpapi.h>
#include <netioapi.h>
#include <wininet.h>

#include <QMetaObject>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

namespace platform {

namespace {

// How often the routes are looked at where the system takes the
// registrations but never announces anything (Wine 8: NotifyIpInterfaceChange,
// NotifyRouteChange2 and NotifyUnicastIpAddressChange answer NO_ERROR with a
// null handle and never call back). Often enough that a lost default route
// shows within 2 s; only then, so that on Windows nothing runs between changes.
constexpr int StubPollInterval = 2000;

void Append(std::vector<std::uint8_t> &bytes, const void *data, std::size_t size)
{
    const auto *first = static_cast<const std::uint8_t *>(data);
    bytes.insert(bytes.end(), first, first + size);
}

void AppendAddress(std::vector<std::uint8_t> &bytes, const SOCKADDR_INET &address)
{
    Append(bytes, &address.si_family, sizeof address.si_family);
    if (address.si_family == AF_INET)
        Append(bytes, &address.Ipv4.sin_addr, sizeof address.Ipv4.sin_addr);
    else if (address.si_family == AF_INET6)
        Append(bytes, &address.Ipv6.sin6_addr, sizeof address.Ipv6.sin6_addr);
}

} // namespace

bool InternetConnected()
{
    DWORD flags = 0;
    return InternetGetConnectedState(&flags, 0) != FALSE;
}

// The IP helper's change notifications, looked up at run time: a system
// (or an old Wine) without them gets the retries, not a program that does
// not start.
struct ConnectionNotices {
    using NotifyInterface = decltype(&::NotifyIpInterfaceChange);
    using NotifyRoute = decltype(&::NotifyRouteChange2);
    using NotifyAddress = decltype(&::NotifyUnicastIpAddressChange);
    using Cancel = decltype(&::CancelMibChangeNotify2);
    using GetRoutes = decltype(&::GetIpForwardTable2);
    using FreeTable = decltype(&::FreeMibTable);

    struct Functions {
        NotifyInterface Interface = nullptr;
        NotifyRoute Route = nullptr;
        NotifyAddress Address = nullptr;
        Cancel CancelNotify = nullptr;
        // For the stand-ins' case only; may be missing.
        GetRoutes Routes = nullptr;
        FreeTable Free = nullptr;
    };

    // Null when any of the notifications is missing. iphlpapi.dll comes from
    // the system folder and stays loaded.
    static const Functions *Load()
    {
        static const Functions functions = [] {
            Functions found;
            HMODULE library = platform::LoadSystemLibrary(L"iphlpapi.dll");
            if (library == nullptr)
                return found;
            found.Interface = reinterpret_cast<NotifyInterface>(
                reinterpret_cast<void *>(GetProcAddress(library, "NotifyIpInterfaceChange")));
            found.Route = reinterpret_cast<NotifyRoute>(
                reinterpret_cast<void *>(GetProcAddress(library, "NotifyRouteChange2")));
            found.Address = reinterpret_cast<NotifyAddress>(
                reinterpret_cast<void *>(GetProcAddress(library, "NotifyUnicastIpAddressChange")));
            found.CancelNotify = reinterpret_cast<Cancel>(
                reinterpret_cast<void *>(GetProcAddress(library, "CancelMibChangeNotify2")));
            found.Routes = reinterpret_cast<GetRoutes>(
                reinterpret_cast<void *>(GetProcAddress(library, "GetIpForwardTable2")));
            found.Free = reinterpret_cast<FreeTable>(reinterpret_cast<void *>(GetProcAddress(library, "FreeMibTable")));
            return found;
        }();
        const bool complete = functions.Interface != nullptr && functions.Route != nullptr &&
                              functions.Address != nullptr && functions.CancelNotify != nullptr;
        return complete ? &functions : nullptr;
    }

    // On a thread of the system's. The watch is alive: its destructor
    // cancels the registrations first, and CancelMibChangeNotify2 returns
    // only once no callback runs any more. The call posted to the watch's
    // thread is dropped with the watch if it goes before it runs. One call
    // on its way covers any number of announcements.
    static void Announce(void *context)
    {
        auto *watch = static_cast<TConnectionWatch *>(context);
        if (watch->FAnnouncing.exchange(true))
            return;
        QMetaObject::invokeMethod(
            watch,
            [watch] {
                watch->FAnnouncing = false;
                watch->Announced();
            },
            Qt::QueuedConnection);
    }

    static void WINAPI InterfaceChanged(PVOID context, PMIB_IPINTERFACE_ROW, MIB_NOTIFICATION_TYPE)
    {
        Announce(context);
    }
    static void WINAPI RouteChanged(PVOID context, PMIB_IPFORWARD_ROW2, MIB_NOTIFICATION_TYPE)
    {
        Announce(context);
    }
    static void WINAPI AddressChanged(PVOID context, PMIB_UNICASTIPADDRESS_ROW, MIB_NOTIFICATION_TYPE)
    {
        Announce(context);
    }

    // The routes of both IP versions as bytes: each one's interface,
    // destination and next hop, in the system's order; nothing when they
    // cannot be read. Under Wine, WinInet's answer is made of these alone
    // (connected: a route with a next hop over a known interface), and one
    // read of them is one request to Wine's network driver per IP version,
    // where InternetGetConnectedState makes some eighteen.
    static std::optional<std::vector<std::uint8_t>> ReadRoutes()
    {
        const Functions *functions = Load();
        if (functions == nullptr || functions->Routes == nullptr || functions->Free == nullptr)
            return std::nullopt;
        MIB_IPFORWARD_TABLE2 *table = nullptr;
        if (functions->Routes(AF_UNSPEC, &table) != NO_ERROR || table == nullptr)
            return std::nullopt;
        std::vector<std::uint8_t> bytes;
        for (ULONG i = 0; i < table->NumEntries; ++i) {
            const MIB_IPFORWARD_ROW2 &row = table->Table[i];
            Append(bytes, &row.InterfaceLuid.Value, sizeof row.InterfaceLuid.Value);
            AppendAddress(bytes, row.DestinationPrefix.Prefix);
            Append(bytes, &row.DestinationPrefix.PrefixLength, sizeof row.DestinationPrefix.PrefixLength);
            AppendAddress(bytes, row.NextHop);
        }
        functions->Free(table);
        return bytes;
    }
};

namespace {

// Whether the routes differ from `last` (or cannot be read, or could not be
// before); `last` becomes what was read.
bool RoutesChanged(std::optional<std::vector<std::uint8_t>> &last)
{
    std::optional<std::vector<std::uint8_t>> now = ConnectionNotices::ReadRoutes();
    const bool changed = !now || !last || *now != *last;
    last = std::move(now);
    return changed;
}

} // namespace

TConnectionWatch::TConnectionWatch(QObject *parent) : QObject(parent)
{
    StartTimers();
    FPoll.setInterval(StubPollInterval);
    connect(&FPoll, &QTimer::timeout, this, [this] {
        // The state is read again only when the routes changed.
        if (!RoutesChanged(FRoutes))
            return;
        FSinceRead.start();
        emit Changed();
    });
    Listen();
}

// The registrations go before anything else of the watch: no callback runs
// once they are cancelled.
TConnectionWatch::~TConnectionWatch() { Unwatch(); }

bool TConnectionWatch::Watching() const
{
    return !FStubbed && std::all_of(std::begin(FNotices), std::end(FNotices), [](void *h) { return h != nullptr; });
}

void TConnectionWatch::Unwatch()
{
    FPoll.stop();
    FStubbed = false;
    const ConnectionNotices::Functions *functions = ConnectionNotices::Load();
    for (void *&handle : FNotices) {
        // Waits for a callback that runs now to return.
        if (handle != nullptr && functions != nullptr)
            functions->CancelNotify(static_cast<HANDLE>(handle));
        handle = nullptr;
    }
}

void TConnectionWatch::Listen()
{
    Unwatch();
    const ConnectionNotices::Functions *functions = ConnectionNotices::Load();
    bool registered = functions != nullptr;
    if (registered) {
        HANDLE handles[3] = {};
        const DWORD results[3] = {
            functions->Interface(AF_UNSPEC, &ConnectionNotices::InterfaceChanged, this, FALSE, &handles[0]),
            functions->Route(AF_UNSPEC, &ConnectionNotices::RouteChanged, this, FALSE, &handles[1]),
            functions->Address(AF_UNSPEC, &ConnectionNotices::AddressChanged, this, FALSE, &handles[2]),
        };
        for (int i = 0; i < 3; ++i) {
            if (results[i] != NO_ERROR) {
                registered = false;
                handles[i] = nullptr;
            } else if (handles[i] == nullptr) {
                // Taken without a handle: a stand-in that will never call.
                FStubbed = true;
            }
            FNotices[i] = handles[i];
        }
    }
    if (!registered) {
        // Tried again later, ever more rarely; each try reads the state too.
        Unwatch();
        FRetry.start(FRetryDelay);
        FRetryDelay = std::min(FRetryDelay * 2, MaxRetryDelay);
        return;
    }
    FRetryDelay = FirstRetryDelay;
    if (FStubbed) {
        // Taken before the read that follows the registrations, so that a
        // change in between shows at the first look.
        RoutesChanged(FRoutes);
        FPoll.start();
    }
}

void TConnectionWatch::Announced()
{
    // The announcements themselves are not looked at: the state is read
    // whole afterwards.
    GatherRead();
}

} // namespace platform
