// "Mac-Adresse": the network adapter's hardware address.
#include "app/Unit1.h"

#include "adapter/macaddress.h"
#include "app/takeanswered.h"
#include "platform/backgroundcall.h"

#include <QLineEdit>

#include <memory>

// The adapter commands (NetBIOS on Windows) can take seconds on a machine
// with many adapters: they run off the window's thread.
void TForm1::lxButton4Click(QObject *)
{
    // Its own question still runs: the click it could not get before.
    if (FMacAddress)
        return;
    auto address = std::make_shared<QString>(QStringLiteral("mac not found"));
    FMacAddress = std::make_unique<platform::TBackgroundCall>([address] { *address = GetMacAddress(); });
    connect(FMacAddress.get(), &platform::TBackgroundCall::Done, this, [this, address] {
        const auto answered = TakeAnswered(FMacAddress, this);
        iphinter->setText(*address);
    });
}
