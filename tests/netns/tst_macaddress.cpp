#include "adapter/macaddress.h"
#include "app/lxbutton.h"
#include "tests/support/formfixture.h"
#include "tests/support/netns.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

// "Mac-Adresse" against the real interface list of a namespace whose
// adapters carry chosen addresses.
class TestMacAddress : public QObject
{
    Q_OBJECT
private:
    // Removes every interface the previous case made; loopback stays.
    static void RemoveAdapters()
    {
        netns::Run(QStringLiteral("for l in $(ip -o link show | awk -F': ' '{print $2}' | cut -d@ -f1);"
                                  " do [ $l = lo ] || ip link del $l; done"));
    }
    // An adapter here carrying `mac`, the other end of its veth pair in the
    // peer namespace.
    bool AddVeth(const QString &name, const QString &mac)
    {
        return netns::MustRun(QStringLiteral("ip link add %1 address %2 type veth peer name p%1 netns %3")
                                  .arg(name, mac)
                                  .arg(FPeer.Pid()));
    }

    netns::Peer FPeer;

private slots:
    void init() { RemoveAdapters(); }
    void cleanupTestCase() { RemoveAdapters(); }

    void loopbackOnly()
    {
        QCOMPARE(GetMacAddress(), QStringLiteral("mac not found"));
        QCOMPARE(GetAdapterAddress(0), QStringLiteral("mac not found"));
    }

    void oneAdapter()
    {
        QVERIFY(AddVeth(QStringLiteral("eth7"), QStringLiteral("00:0c:29:3a:4b:5c")));
        QCOMPARE(GetMacAddress(), QStringLiteral("00-0C-29-3A-4B-5C"));
        QCOMPARE(GetAdapterAddress(0), QStringLiteral("00-0C-29-3A-4B-5C"));
        QCOMPARE(GetAdapterAddress(1), QStringLiteral("mac not found"));
        QCOMPARE(GetAdapterAddress(255), QStringLiteral("mac not found"));
    }

    void firstInInterfaceIndexOrder()
    {
        // Made first, so the lower index, though its name sorts last.
        QVERIFY(AddVeth(QStringLiteral("zz0"), QStringLiteral("a0:b1:c2:d3:e4:f5")));
        QVERIFY(AddVeth(QStringLiteral("aa0"), QStringLiteral("00:0c:29:3a:4b:5c")));
        QCOMPARE(GetMacAddress(), QStringLiteral("A0-B1-C2-D3-E4-F5"));
        QCOMPARE(GetAdapterAddress(1), QStringLiteral("00-0C-29-3A-4B-5C"));

        // Remade, zz0 goes to the end of the list.
        netns::MustRun(QStringLiteral("ip link del zz0"));
        QCOMPARE(GetMacAddress(), QStringLiteral("00-0C-29-3A-4B-5C"));
        QVERIFY(AddVeth(QStringLiteral("zz0"), QStringLiteral("a0:b1:c2:d3:e4:f5")));
        QCOMPARE(GetMacAddress(), QStringLiteral("00-0C-29-3A-4B-5C"));
    }

    void adapterDownStillCounts()
    {
        QVERIFY(AddVeth(QStringLiteral("eth7"), QStringLiteral("00:0c:29:3a:4b:5c")));
        netns::MustRun(QStringLiteral("ip link set eth7 down"));
        QCOMPARE(GetMacAddress(), QStringLiteral("00-0C-29-3A-4B-5C"));
    }

    void linkWithoutHardwareAddressIsNoAdapter()
    {
        // A tun device has no link-layer address at all. (ipip, whose address
        // has four bytes, is not available on every kernel.)
        if (netns::Run(QStringLiteral("ip tuntap add dev tun0 mode tun")) != 0)
            QSKIP("no tun devices on this kernel");
        QCOMPARE(GetMacAddress(), QStringLiteral("mac not found"));

        QVERIFY(AddVeth(QStringLiteral("eth7"), QStringLiteral("00:0c:29:3a:4b:5c")));
        QCOMPARE(GetMacAddress(), QStringLiteral("00-0C-29-3A-4B-5C"));
        QCOMPARE(GetAdapterAddress(1), QStringLiteral("mac not found"));
    }

    void buttonOverwritesTheField()
    {
        FormFixture f;
        f.Form->iphinter->setText(QStringLiteral("typed by the user"));
        f.Click(f.Form->lxButton4);
        QCOMPARE(f.Form->iphinter->text(), QStringLiteral("mac not found"));

        // A second click tries again from the start.
        QVERIFY(AddVeth(QStringLiteral("eth7"), QStringLiteral("00:0c:29:3a:4b:5c")));
        f.Form->iphinter->setText(QStringLiteral("x"));
        f.Click(f.Form->lxButton4);
        QCOMPARE(f.Form->iphinter->text(), QStringLiteral("00-0C-29-3A-4B-5C"));
        QVERIFY(f.Messages.All.empty());
    }
};

TAVREL_NETNS_TEST_MAIN(TestMacAddress)
#include "tst_macaddress.moc"
