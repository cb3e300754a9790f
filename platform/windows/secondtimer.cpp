#include "platform/secondtimer.h"

#include "platform/windows/secondtimer.h"

#include <windows.h>

#include <QMetaObject>

#include <chrono>
#include <cstdint>
#include <utility>

namespace platform {

std::chrono::milliseconds WaitForTurn(timespec turn, timespec now)
{
    const std::int64_t ns = (std::int64_t{turn.tv_sec} - now.tv_sec) * 1000000000 +
                            (std::int64_t{turn.tv_nsec} - now.tv_nsec);
    return std::chrono::milliseconds(ns <= 0 ? 0 : (ns + 999999) / 1000000);
}

bool EarlyForTurn(timespec turn, timespec now)
{
    return turn.tv_nsec == 0 && NextSecondTurn(now).tv_sec == turn.tv_sec;
}

// The wait for the next turn is a timer of the window below: Qt's precise
// timers are multimedia timers, whose thread Wine starts afresh for each
// turn (it ends when no timer is left) and which reach the event loop as a
// posted event; a window timer is one WM_TIMER, handled where it arrives.
constexpr UINT_PTR TurnTimerId = 1;

// Windows tells top-level windows that the clock was set by broadcasting
// WM_TIMECHANGE to them. A message-only window gets no broadcasts, and the
// window of Qt's event dispatcher is one, so a native event filter would
// see it only where a visible Qt window happens to exist: a window of its
// own, top-level but never shown, hears it in any program. It is sent, not
// posted, to the thread that made the window, and delivered while that
// thread's event loop looks for messages. The resume from a suspend comes
// to the same window as WM_POWERBROADCAST.
struct TimeChangeWindow {
    static constexpr const wchar_t *ClassName = L"TavrelSecondTimerTimeChange";

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_TIMER && wParam == TurnTimerId) {
            if (auto *timer = reinterpret_cast<TSecondTimer *>(GetWindowLongPtrW(window, GWLP_USERDATA)))
                timer->Woken();
            return 0;
        }
        const bool resumed = message == WM_POWERBROADCAST &&
                             (wParam == PBT_APMRESUMEAUTOMATIC || wParam == PBT_APMRESUMESUSPEND);
        if (message == WM_TIMECHANGE || resumed) {
            // Handled from the event loop rather than inside the sent
            // message; a call still queued when the timer goes is dropped
            // with it.
            if (auto *timer = reinterpret_cast<TSecondTimer *>(GetWindowLongPtrW(window, GWLP_USERDATA)))
                QMetaObject::invokeMethod(
                    timer,
                    [timer] {
                        timer->Arm();
                        emit timer->timeout();
                    },
                    Qt::QueuedConnection);
            return message == WM_POWERBROADCAST ? TRUE : 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    static HWND Create(TSecondTimer *timer)
    {
        HMODULE module = nullptr;
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(&Procedure), &module);
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &Procedure;
        windowClass.hInstance = module;
        windowClass.lpszClassName = ClassName;
        // Registered by the first timer; later ones find it there.
        if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            return nullptr;
        // WS_POPUP and never shown: no taskbar button, nothing on screen.
        HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, ClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                      module, nullptr);
        if (window != nullptr)
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(timer));
        return window;
    }
};

TSecondTimer::TSecondTimer(QObject *parent, WallClock clock) : QObject(parent), FClock(std::move(clock))
{
    FTimer.setSingleShot(true);
    FTimer.setTimerType(Qt::PreciseTimer);
    connect(&FTimer, &QTimer::timeout, this, &TSecondTimer::Woken);
    FWindow = TimeChangeWindow::Create(this);
    Arm();
    // The first timeout comes as soon as the event loop runs: the clock
    // shows without waiting for the next turn.
    QTimer::singleShot(0, this, &TSecondTimer::timeout);
}

TSecondTimer::~TSecondTimer()
{
    if (FWindow != nullptr) {
        KillTimer(static_cast<HWND>(FWindow), TurnTimerId);
        SetWindowLongPtrW(static_cast<HWND>(FWindow), GWLP_USERDATA, 0);
        DestroyWindow(static_cast<HWND>(FWindow));
    }
}

void TSecondTimer::Arm()
{
    FArmedFor = NextSecondTurn(FClock());
    AimAtArmedTurn();
}

void TSecondTimer::AimAtArmedTurn()
{
    // What an absolute timer does: the wait is the distance from the wall
    // clock as it reads now to the armed turn, rounded up to whole
    // milliseconds; a turn that already passed is due at once.
    const std::chrono::milliseconds wait = WaitForTurn(FArmedFor, ReadWallClock());
    // A window timer waits at least USER_TIMER_MINIMUM (10 ms); the Qt timer
    // stands in only where the window could not be made.
    if (FWindow != nullptr &&
        SetTimer(static_cast<HWND>(FWindow), TurnTimerId, static_cast<UINT>(wait.count()), nullptr) != 0) {
        FWindowTimerArmed = true;
        return;
    }
    FWindowTimerArmed = false;
    FTimer.start(wait);
}

void TSecondTimer::Woken()
{
    // The Qt timer counts on another clock than the wall clock's and may
    // come a little early: while the wall clock is still in the second
    // before the armed turn, it is aimed again at that same turn.
    if (EarlyForTurn(FArmedFor, ReadWallClock())) {
        AimAtArmedTurn();
        return;
    }
    // The second turned (or the clock was set meanwhile): arm for the turn
    // ahead of the time now, and show it.
    Arm();
    emit timeout();
}

} // namespace platform
