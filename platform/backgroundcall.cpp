#include "platform/backgroundcall.h"

#include <mutex>
#include <system_error>
#include <thread>

namespace platform {

// What the caller and the thread share; whichever lets go last frees it.
struct TBackgroundCall::TLink {
    // The call to tell, while it exists; cleared by its destructor, so the
    // thread never posts to a destroyed object.
    std::mutex Guard;
    TBackgroundCall *Listener = nullptr;

    void Finish()
    {
        const std::lock_guard lock(Guard);
        if (Listener == nullptr)
            return;
        // Posted, not called: Done() is emitted on the listener's thread,
        // and dropped by Qt should the listener go first.
        TBackgroundCall *listener = Listener;
        QMetaObject::invokeMethod(listener, [listener] { emit listener->Done(); }, Qt::QueuedConnection);
    }
};

TBackgroundCall::TBackgroundCall(std::function<void()> work, QObject *parent)
    : QObject(parent), FLink(std::make_shared<TLink>())
{
    FLink->Listener = this;
    try {
        std::thread([link = FLink, work = std::move(work)]() mutable {
            try {
                work();
            } catch (...) {
                // Out of memory and the like: the caller finds no answer.
            }
            // What the work held goes here, on its own thread, before the
            // caller hears of it.
            work = nullptr;
            link->Finish();
        }).detach();
    } catch (const std::system_error &) {
        // No thread to be had: no answer either, told the same way.
        FLink->Finish();
    }
}

TBackgroundCall::~TBackgroundCall()
{
    const std::lock_guard lock(FLink->Guard);
    FLink->Listener = nullptr;
}

} // namespace platform
