// "IP Adresse hinter router/proxy": the public address from a web service.
#include "Unit1.h"

#include "NMHTTP.h"
#include "bodytext.h"
#include "httperrors.h"
#include "memo.h"
#include "messages.h"
#include "servicehost.h"
#include "tavrel_settings.h"

#include <QLineEdit>
#include <QPointer>

void TForm1::lxButton6Click(QObject *)
{
    // One fetch at a time: a click while one runs is ignored.
    if (NMHTTP1->Busy())
        return;
    // The host is looked up afresh each time, so an edited settings file
    // counts from the next click on.
    const QString url = QStringLiteral("http://") + ServiceHost(QString::fromUtf8(PublicAddressServiceHost)) +
                        QStringLiteral("/hcounter/ip.php");
    Memo1->SetText(QString());
    const QPointer<TForm1> self(this);
    try {
        NMHTTP1->Get(url);
    } catch (const EHTTPAborted &) {
        return; // the program is ending
    } catch (const std::exception &) {
        if (self.isNull())
            return;
        ShowErrorMessage(QStringLiteral("Kann die IP-Adresse nicht erzeugen! Bitte sicherstellen "
                                        "daß Sie mit dem Internetverbunden sind."));
    }
    if (self.isNull())
        return;
    Memo1->SetText(BodyText(NMHTTP1->Body));
    Edit10->setText(Memo1->Text());
}
