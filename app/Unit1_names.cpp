// "IP to Host" and "Host to IP".
#include "app/Unit1.h"

#include "app/messages.h"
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
    // An exception leaves the field as the user typed it.
    const QString host = TWinshoe::IPToHost(editIP->text());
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
    QString address;
    {
        WaitCursor wait;
        TWinshoe::HostToIP(editHost->text(), address);
    }
    // A numeric address, or a lookup that failed quietly, gives back the text
    // as typed; the field is then left alone (caret and undo included).
    if (address != editHost->text())
        editHost->setText(address);
}
