// "IP Adresse hinter router/proxy": the public address from a web service,
// or, where none is set up, from STUN servers.
#include "app/Unit1.h"

#include "app/memo.h"
#include "app/messages.h"
#include "lookup/Winshoes.h"
#include "platform/settingsplaces.h"
#include "public_address/bodytext.h"
#include "public_address/NMHTTP.h"
#include "public_address/settings.h"
#include "public_address/stunclient.h"

#include <QLineEdit>

namespace {

const QString FailureText = QStringLiteral("Kann die IP-Adresse nicht erzeugen! Bitte sicherstellen "
                                           "daß Sie mit dem Internetverbunden sind.");

} // namespace

void TForm1::lxButton6Click(QObject *)
{
    // One search at a time: a click while one runs is ignored.
    if (NMHTTP1->Busy() || StunClient1->Busy())
        return;
    // The settings are read afresh each time, so an edited settings file
    // counts from the next click on.
    const QString host = ServiceHost(BuiltInServiceHost);
    if (host.isEmpty()) {
        const QList<TStunServer> servers = StunServers(BuiltInStunServers);
        if (servers.isEmpty()) {
            ShowMessage(QStringLiteral("Kein Dienst für die öffentliche Adresse eingerichtet: ServiceHost in ") +
                        platform::UserSettingsFileHint());
            return;
        }
        // The answer comes to ShowStunAnswer.
        if (!StunClient1->Ask(servers))
            ShowErrorMessage(FailureText);
        return;
    }

    const QString url = QStringLiteral("http://") + host + QStringLiteral("/hcounter/ip.php");
    Memo1->SetText(QString());
    // The answer comes to ShowFetchedAddress.
    try {
        NMHTTP1->Get(url);
    } catch (const std::exception &) {
        ShowErrorMessage(FailureText);
        ShowFetchedBody();
    }
}

void TForm1::ShowFetchedAddress()
{
    if (NMHTTP1->Error())
        ShowErrorMessage(FailureText);
    ShowFetchedBody();
}

void TForm1::ShowFetchedBody()
{
    // What arrived is shown also after a failure.
    Memo1->SetText(BodyText(NMHTTP1->Body));
    Edit10->setText(Memo1->Text());
}

void TForm1::ShowStunAnswer(std::optional<quint32> address)
{
    if (!address) {
        ShowErrorMessage(FailureText);
        return;
    }
    Memo1->SetText(TWinshoe::FormatDottedQuad(*address));
    Edit10->setText(Memo1->Text());
}
