// "IP Adresse hinter router/proxy": the public address from a web service,
// or, where none is set up, from STUN servers.
#include "app/Unit1.h"

#include "app/memo.h"
#include "app/messages.h"
#include "lookup/Winshoes.h"
#include "public_address/bodytext.h"
#include "public_address/httperrors.h"
#include "public_address/NMHTTP.h"
#include "public_address/settings.h"
#include "public_address/stunclient.h"

#include <QLineEdit>
#include <QPointer>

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
                        UserSettingsFileHint());
            return;
        }
        const TStunAnswer answer = StunClient1->Ask(servers);
        if (answer.Abandoned)
            return; // the program is ending
        if (!answer.Address) {
            ShowErrorMessage(FailureText);
            return;
        }
        Memo1->SetText(TWinshoe::FormatDottedQuad(*answer.Address));
        Edit10->setText(Memo1->Text());
        return;
    }

    const QPointer<TForm1> self(this);
    const QString url = QStringLiteral("http://") + host + QStringLiteral("/hcounter/ip.php");
    Memo1->SetText(QString());
    try {
        NMHTTP1->Get(url);
    } catch (const EHTTPAborted &) {
        return; // the program is ending
    } catch (const std::exception &) {
        if (self.isNull())
            return;
        ShowErrorMessage(FailureText);
    }
    if (self.isNull())
        return;
    Memo1->SetText(BodyText(NMHTTP1->Body));
    Edit10->setText(Memo1->Text());
}
