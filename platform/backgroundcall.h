#pragma once

#include <QObject>

#include <functional>
#include <memory>

namespace platform {

// The program's one way to wait on something slow (a resolver, NetBIOS):
// `work` runs on a thread of its own and Done() follows through the event
// loop of the thread this object lives on, which meanwhile stays free.
//
// `work` must own what it touches (values, shared_ptr): destroying this
// object before Done() abandons the call, and the thread then finishes
// alone. Nothing waits for that thread, so the program can end at once
// while it still waits on the network; it holds nothing of the window.
class TBackgroundCall final : public QObject
{
    Q_OBJECT
public:
    explicit TBackgroundCall(std::function<void()> work, QObject *parent = nullptr);
    ~TBackgroundCall() override;
    TBackgroundCall(const TBackgroundCall &) = delete;
    TBackgroundCall &operator=(const TBackgroundCall &) = delete;

signals:
    // Once, after `work` has returned (or thrown), or when no thread could
    // be had and `work` never ran.
    void Done();

private:
    struct TLink;
    std::shared_ptr<TLink> FLink;
};

} // namespace platform
