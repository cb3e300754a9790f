// Status bar: connection state and clock.
#include "app/Unit1.h"

#include "app/clockwidth.h"
#include "app/statusbar.h"
#include "platform/connection.h"
#include "platform/secondtimer.h"

#include <QDateTime>
#include <QEvent>

namespace {

QString OnlineText(bool online)
{
    return online ? QStringLiteral(" Online") : QStringLiteral(" Offline");
}

} // namespace

bool IsOnline() { return platform::InternetConnected(); }

void TForm1::FormCreate(QObject *)
{
    // The application's locale is the system's regional settings unless the
    // program chose another.
    FRegionalFormats = ReadRegionalFormats(QLocale());
    FitClockPanel();
    const bool online = IsOnline();
    StatusBar1->SetPanelText(0, OnlineText(online));
    if (!online)
        StatusBar1->SetPanelText(1, FormatShortDate(FRegionalFormats, QDate::currentDate()));
}

void TForm1::FitClockPanel()
{
    StatusBar1->SetPanelWidth(1, ClockPanelWidth(*StatusBar1->Panel(1), FRegionalFormats.LongTime, S(70)));
}

// At each turn of the second, and at once when the system clock was set.
void TForm1::Timer1Timer(QObject *)
{
    StatusBar1->SetPanelText(1, FormatLongTime(FRegionalFormats.LongTime, QTime::currentTime()));
}

// Whenever the kernel announced a change of links, addresses or routes.
void TForm1::Timer2Timer(QObject *) { StatusBar1->SetPanelText(0, OnlineText(IsOnline())); }

void TForm1::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LocaleChange) {
        FRegionalFormats = ReadRegionalFormats(QLocale());
        FitClockPanel();
        // The clock shows the new format now, not at the next second.
        Timer1Timer(Timer1);
    }
    QMainWindow::changeEvent(event);
}
