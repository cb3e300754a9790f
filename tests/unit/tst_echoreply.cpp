#include "icmpwire/icmpwire.h"
#include "ping/icmp.h"

#include <QTest>
#include <QtEndian>

#include <cstdint>
#include <cstring>

namespace {

constexpr std::uint16_t Identifier = 0x1234;

// An echo message as the engine writes it (its fields least significant
// byte first), stamped 750 ms into the hour, sequence number 7.
QByteArray Echo(std::uint8_t type, std::uint8_t code = 0, std::uint32_t stamp = 750, int dataBytes = 64)
{
    QByteArray m(12 + dataBytes, char(0xA7));
    m[0] = char(type);
    m[1] = char(code);
    qToLittleEndian(Identifier, m.data() + 4);
    qToLittleEndian(std::uint16_t(7), m.data() + 6);
    qToLittleEndian(stamp, m.data() + 8);
    icmpwire::WriteChecksum({reinterpret_cast<std::uint8_t *>(m.data()), static_cast<std::size_t>(m.size())});
    return m;
}

// An IPv4 datagram from 10.7.0.2 whose first byte is `first`, with
// `optionBytes` of no-operation options after the fixed 20 bytes.
QByteArray Datagram(const QByteArray &message, std::uint8_t first = 0x45, int optionBytes = 0)
{
    return QByteArray(1, char(first)) + QByteArray::fromHex("00" "0000" "0000" "0000" "40" "01" "0000" "0a070002" "0a070001") +
           QByteArray(optionBytes, char(0x01)) + message;
}

} // namespace

// What the raw-socket way takes as an answer out of a received datagram.
class TestEchoReply : public QObject
{
    Q_OBJECT
private slots:
    void answers_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<int>("stamp"); // of the answer taken; -1: none
        QTest::newRow("answer in due form") << Datagram(Echo(0)) << 750;
        QTest::newRow("no data after the stamp") << Datagram(Echo(0, 0, 750, 0)) << 750;
        QTest::newRow("code 1") << Datagram(Echo(0, 1)) << 750;
        QTest::newRow("last stamp of the hour") << Datagram(Echo(0, 0, 3'599'999)) << 3'599'999;
        // Our requests carry no options, so no answer to them does: the
        // helper hands such a reply on, and here it ends.
        QTest::newRow("4 bytes of options") << Datagram(Echo(0), 0x46, 4) << -1;
        QTest::newRow("40 bytes of options") << Datagram(Echo(0), 0x4F, 40) << -1;
        QTest::newRow("header length below 5 words") << Datagram(Echo(0), 0x44) << -1;
        QTest::newRow("header length beyond the datagram") << Datagram(Echo(0).left(12), 0x4F) << -1;
        QTest::newRow("IPv6 version") << Datagram(Echo(0), 0x65) << -1;
        QTest::newRow("cut in the stamp") << Datagram(Echo(0).left(11)) << -1;
        QTest::newRow("cut in the echo header") << Datagram(Echo(0).left(7)) << -1;
        QTest::newRow("no ICMP") << Datagram(QByteArray()) << -1;
        QTest::newRow("cut IPv4 header") << Datagram(Echo(0)).left(19) << -1;
        QTest::newRow("empty") << QByteArray() << -1;
        QTest::newRow("echo request (own, to a local address)") << Datagram(Echo(8)) << -1;
        QTest::newRow("unreachable") << Datagram(Echo(3, 1)) << -1;
        QTest::newRow("stamp of the next hour") << Datagram(Echo(0, 0, 3'600'000)) << -1;
        QByteArray stranger = Echo(0);
        stranger[5] = char(stranger[5] ^ 0x80);
        QTest::newRow("someone else's identifier") << Datagram(stranger) << -1;
    }
    void answers()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(int, stamp);
        const std::optional<TEchoAnswer> answer = CheckEchoReply(
            {reinterpret_cast<const std::uint8_t *>(datagram.constData()), static_cast<std::size_t>(datagram.size())},
            Identifier);
        QCOMPARE(answer.has_value(), stamp >= 0);
        if (!answer)
            return;
        const std::uint8_t peer[4] = {10, 7, 0, 2};
        QCOMPARE(std::memcmp(&answer->Source, peer, 4), 0);
        QCOMPARE(answer->Sequence, std::uint16_t(7));
        QCOMPARE(answer->Stamp, std::uint32_t(stamp));
    }
};

QTEST_GUILESS_MAIN(TestEchoReply)
#include "tst_echoreply.moc"
