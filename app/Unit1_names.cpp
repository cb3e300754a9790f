// "IP to Host" and "Host to IP".
#include "app/Unit1.h"

#include "app/messages.h"
#include "app/takeanswered.h"
#include "app/waitcursor.h"
#include "lookup/Winshoes.h"

#include <QLineEdit>

QString AddressHint() { return QStringLiteral("Erst eine IP eintragen, z.B. ") + ExampleIPAddress; }

void TForm1::lxButton1Click(QObject *)
{
    if (editIP->text().isEmpty()) {
        ShowMessage(AddressHint());
        editIP->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Its own lookup still runs: the click it could not get before.
    if (FIPToHost)
        return;
    auto question = TWinshoe::IPToHost(editIP->text());
    if (question->Finished()) {
        ShowIPToHost(*question);
        return;
    }
    FIPToHost = std::move(question);
    connect(FIPToHost.get(), &TWinshoeLookup::Done, this, [this] {
        const auto answered = TakeAnswered(FIPToHost, this);
        CallHandler([&] { ShowIPToHost(*answered); });
    });
}

void TForm1::ShowIPToHost(const TWinshoeLookup &question)
{
    // An exception leaves the field as the user typed it.
    const QString host = question.Text();
    if (!host.isEmpty())
        editIP->setText(host);
}

void TForm1::lxButton2Click(QObject *)
{
    if (editHost->text().isEmpty()) {
        ShowMessage(QStringLiteral("Erst eine Hostadresse eingeben, zB. ") + ExampleHostName);
        editHost->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (FHostToIP)
        return;
    // The hourglass for as long as the lookup waits, up before it asks.
    auto cursor = std::make_unique<WaitCursor>();
    auto question = TWinshoe::HostToIP(editHost->text());
    if (question->Finished()) {
        cursor.reset();
        ShowHostToIP(*question);
        return;
    }
    FHostToIPCursor = std::move(cursor);
    FHostToIP = std::move(question);
    connect(FHostToIP.get(), &TWinshoeLookup::Done, this, [this] {
        const auto answered = TakeAnswered(FHostToIP, this);
        FHostToIPCursor.reset();
        CallHandler([&] { ShowHostToIP(*answered); });
    });
}

void TForm1::ShowHostToIP(const TWinshoeLookup &question)
{
    const QString address = question.Text();
    // A numeric address, or a lookup that failed quietly, gives back the text
    // as typed; the field is then left alone (caret and undo included).
    if (address != question.Question())
        editHost->setText(address);
}
