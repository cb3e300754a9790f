/*
 * Checks that FormatHardwareAddress writes six bytes as upper-case hex pairs joined by hyphens, in
 * the order they stand in memory.
 */
#include "adapter/macaddress.h"

#include <QTest>

class TestMacFormat : public QObject
{
    Q_OBJECT
private slots:
    void format_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("leading zeros, upper case") << QByteArray::fromHex("000c293a4b5c") << "00-0C-29-3A-4B-5C";
        QTest::newRow("all zero") << QByteArray::fromHex("000000000000") << "00-00-00-00-00-00";
        QTest::newRow("all ones") << QByteArray::fromHex("ffffffffffff") << "FF-FF-FF-FF-FF-FF";
        QTest::newRow("byte order kept") << QByteArray::fromHex("0102030405a0") << "01-02-03-04-05-A0";
    }
    void format()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        platform::HardwareAddress address{};
        // std::copy does not look at the size of the target, so a row must not hold more bytes
        // than the address; each here has six.
        std::copy(bytes.begin(), bytes.end(), address.begin());
        QCOMPARE(FormatHardwareAddress(address), shown);
        // Six pairs and five hyphens: 6 * 2 + 5 = 17.
        QCOMPARE(FormatHardwareAddress(address).size(), 17);
    }
};

QTEST_GUILESS_MAIN(TestMacFormat)
#include "tst_macformat.moc"
