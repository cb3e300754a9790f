// Status bar: connection state and clock.
#include "Unit1.h"

#include "connection.h"
#include "statusbar.h"

#include <QDateTime>
#include <QEvent>

#include <algorithm>
#include <ctime>

namespace {

QString OnlineText(bool online)
{
    return online ? QStringLiteral(" Online") : QStringLiteral(" Offline");
}

} // namespace

// The status-bar handlers and what they call run every 10 ms for as long as
// the window is open: marked hot, they lie together in the program file and
// a tick touches few of its pages.
[[gnu::hot]] bool IsOnline() { return platform::InternetConnected(); }

void TForm1::FormCreate(QObject *)
{
    // The application's locale is the system's regional settings unless the
    // program chose another.
    FRegionalFormats = ReadRegionalFormats(QLocale());
    FClockSecond = -1;
    const bool online = IsOnline();
    StatusBar1->SetPanelText(0, OnlineText(online));
    if (!online)
        StatusBar1->SetPanelText(1, FormatShortDate(FRegionalFormats, QDate::currentDate()));
}

[[gnu::hot]] void TForm1::Timer1Timer(QObject *)
{
    // The clock ticks many times a second; the text is built only when the
    // second changes.
    timespec realTime{};
    ::clock_gettime(CLOCK_REALTIME, &realTime);
    const qint64 second = realTime.tv_sec;
    if (second == FClockSecond)
        return;
    FClockSecond = second;
    // The C library's conversion, as Qt's own does it, without Qt's date
    // machinery (once a second, its code and data would be cold again).
    // tzset() first: a new system time zone shows at the next second.
    ::tzset();
    tm local{};
    if (::localtime_r(&realTime.tv_sec, &local) == nullptr)
        return;
    const QTime now(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59)); // 60: a leap second
    StatusBar1->SetPanelText(1, FormatLongTime(FRegionalFormats.LongTime, now));
}

[[gnu::hot]] void TForm1::Timer2Timer(QObject *) { StatusBar1->SetPanelText(0, OnlineText(IsOnline())); }

void TForm1::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LocaleChange) {
        FRegionalFormats = ReadRegionalFormats(QLocale());
        FClockSecond = -1;
    }
    QMainWindow::changeEvent(event);
}
