// "Lokale IP": the computer's own IPv4 address.
#include "app/Unit1.h"

#include "app/messages.h"
#include "app/takeanswered.h"
#include "lookup/localip.h"

#include <QLineEdit>

void TForm1::lxButton3Click(QObject *)
{
    // Its own lookup still runs: the click it could not get before.
    if (FLocalIP)
        return;
    auto lookup = std::make_unique<TLocalIPLookup>(0);
    if (lookup->Finished()) {
        ShowLocalIP(*lookup);
        return;
    }
    FLocalIP = std::move(lookup);
    connect(FLocalIP.get(), &TLocalIPLookup::Done, this, [this] {
        const auto answered = TakeAnswered(FLocalIP, this);
        CallHandler([&] { ShowLocalIP(*answered); });
    });
}

// Whatever it is: an empty result empties the field.
void TForm1::ShowLocalIP(const TLocalIPLookup &lookup) { Edit1->setText(lookup.Result()); }
