#include "platform/hostlookup.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

// What the caller and the resolver thread share; whichever lets go last
// frees it, so an abandoned lookup never touches freed memory.
struct THostLookup::TShared {
    std::string Name;
    // Written by the thread before Done is set, read by the caller after.
    std::vector<std::uint32_t> Addresses;
    std::atomic<bool> Done{false};
    // The lookup to tell, while it exists; cleared by its destructor, so
    // the thread never posts to a destroyed object.
    std::mutex Guard;
    THostLookup *Listener = nullptr;

    void Finish()
    {
        Done.store(true, std::memory_order_release);
        const std::lock_guard lock(Guard);
        if (Listener != nullptr) {
            // Posted, not called: Done() is emitted on the lookup's own
            // thread, and dropped by Qt should the lookup go first.
            THostLookup *listener = Listener;
            QMetaObject::invokeMethod(listener, [listener] { emit listener->Done(); }, Qt::QueuedConnection);
        }
    }
};

namespace {

struct TAddrInfoFree {
    void operator()(addrinfo *list) const { ::freeaddrinfo(list); }
};

std::vector<std::uint32_t> ResolveIPv4(const std::string &name)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *answer = nullptr;
    std::vector<std::uint32_t> addresses;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &answer) != 0)
        return addresses;
    const std::unique_ptr<addrinfo, TAddrInfoFree> list(answer);
    for (const addrinfo *item = list.get(); item != nullptr; item = item->ai_next) {
        if (item->ai_family != AF_INET || item->ai_addr == nullptr ||
            item->ai_addrlen < sizeof(sockaddr_in))
            continue;
        sockaddr_in address{};
        std::memcpy(&address, item->ai_addr, sizeof address);
        addresses.push_back(address.sin_addr.s_addr);
    }
    return addresses;
}

} // namespace

THostLookup::THostLookup(const std::string &name) : FShared(std::make_shared<TShared>())
{
    // The resolver would read a name with a NUL only up to it: another name.
    if (name.empty() || name.find('\0') != std::string::npos) {
        FShared->Finish();
        return;
    }
    FShared->Name = name;
    FShared->Listener = this;
    try {
        std::thread([shared = FShared] {
            try {
                shared->Addresses = ResolveIPv4(shared->Name);
            } catch (const std::bad_alloc &) {
                // Out of memory: no address rather than the end of the program.
            }
            shared->Finish();
        }).detach();
    } catch (const std::system_error &) {
        // No thread to be had: no answer either.
        FShared->Listener = nullptr;
        FShared->Finish();
    }
}

THostLookup::~THostLookup()
{
    const std::lock_guard lock(FShared->Guard);
    FShared->Listener = nullptr;
}

bool THostLookup::Finished() const { return FShared->Done.load(std::memory_order_acquire); }

std::vector<std::uint32_t> THostLookup::Addresses() const
{
    if (!Finished())
        return {};
    return FShared->Addresses;
}
