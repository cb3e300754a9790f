// Status bar: connection state and clock.
#include "Unit1.h"

#include "connection.h"
#include "statusbar.h"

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
    FClockSecond = -1;
    const bool online = IsOnline();
    StatusBar1->SetPanelText(0, OnlineText(online));
    if (!online)
        StatusBar1->SetPanelText(1, FormatShortDate(FRegionalFormats, QDate::currentDate()));
}

void TForm1::Timer1Timer(QObject *)
{
    // The clock ticks many times a second; the text is built only when the
    // second changes.
    const qint64 second = QDateTime::currentSecsSinceEpoch();
    if (second == FClockSecond)
        return;
    FClockSecond = second;
    const QTime now = QDateTime::fromSecsSinceEpoch(second).time();
    StatusBar1->SetPanelText(1, FormatLongTime(FRegionalFormats.LongTime, now));
}

void TForm1::Timer2Timer(QObject *) { StatusBar1->SetPanelText(0, OnlineText(IsOnline())); }

void TForm1::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LocaleChange) {
        FRegionalFormats = ReadRegionalFormats(QLocale());
        FClockSecond = -1;
    }
    QMainWindow::changeEvent(event);
}
