// "Ping": the continuous ping.
#include "app/Unit1.h"

#include "app/linelist.h"
#include "app/messages.h"
#include "app/pingsummary.h"
#include "ping/icmp.h"

#include <QCursor>
#include <QLineEdit>
#include <QToolTip>

std::int32_t PingCount = 0;

void TForm1::xpingClick(QObject *)
{
    const QString host = edt_hostname->text();
    if (host.isEmpty()) {
        ShowMessage(AddressHint());
        edt_hostname->setFocus(Qt::OtherFocusReason);
        return;
    }
    Ping->SetHostname(host);
    mem_out->Clear();
    PingCount = 0;
    // The list tells its tallies from the first Start on, and each run
    // counts afresh.
    connect(Ping, &TPing::TalliesChanged, this, &TForm1::ShowPingSummary, Qt::UniqueConnection);
    Ping->ResetTallies();
    // A running ping keeps its rhythm.
    if (!Timer->isActive())
        Timer->start();
}

void TForm1::xpingstopClick(QObject *)
{
    FPingTickDue = false;
    Ping->Stop();
    Timer->stop();
}

void TForm1::TimerTimer(QObject *Sender)
{
    // One request's lookup, or its answer on the echo-function way, at a
    // time: the engine tells when it is ready again (see WireEvents).
    if (Ping->Busy()) {
        FPingTickDue = true;
        return;
    }
    try {
        Ping->SendPing();
    } catch (const EICMPError &) {
        // Without ICMP every tick would fail alike: one message is enough,
        // so the ping stops here, as if Stop had been clicked.
        xpingstopClick(Sender);
        throw;
    }
}

void TForm1::PingPing(QObject *, std::int32_t status, std::int32_t, std::int32_t roundtime)
{
    ++PingCount;
    if (status == 0)
        mem_out->Add(QString::number(PingCount) + QStringLiteral(".   ") + QString::number(roundtime) +
                     QStringLiteral("ms"));
    else
        mem_out->Add(QString::number(PingCount) + QStringLiteral(". ...gescheitert"));
}

void TForm1::ShowPingSummary()
{
    const QString text = PingSummary(Ping->Figures());
    if (text == mem_out->toolTip())
        return;
    // A tooltip on screen shows the new figures at once.
    if (QToolTip::isVisible() && QToolTip::text() == mem_out->toolTip())
        QToolTip::showText(QCursor::pos(), text, mem_out);
    mem_out->setToolTip(text);
    mem_out->setAccessibleDescription(text);
}
