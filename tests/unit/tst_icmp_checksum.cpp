#include "ping/icmp.h"

#include <QTest>

// The Internet checksum as the raw requests use it, and the hour clock.
class TestIcmpChecksum : public QObject
{
    Q_OBJECT
private slots:
    void checksum_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("onTheWire"); // the checksum's two bytes as stored
        // RFC 1071's example: words 0001 f203 f4f5 f6f7 sum to ddf2.
        QTest::newRow("rfc 1071") << QByteArray::fromHex("0001f203f4f5f6f7") << QByteArray::fromHex("220d");
        QTest::newRow("empty") << QByteArray() << QByteArray::fromHex("ffff");
        QTest::newRow("one byte") << QByteArray::fromHex("ab") << QByteArray::fromHex("54ff");
        QTest::newRow("odd: last byte padded") << QByteArray::fromHex("0001f2") << QByteArray::fromHex("0dfe");
        QTest::newRow("carries fold back") << QByteArray::fromHex("ffffffff0001") << QByteArray::fromHex("fffe");
        QTest::newRow("all ones") << QByteArray(300, char(0xFF)) << QByteArray::fromHex("0000");
    }
    void checksum()
    {
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, onTheWire);
        const std::uint16_t sum = IcmpChecksum(data.constData(), int(data.size()));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(&sum), 2), onTheWire);
    }

    void messageWithItsChecksumSumsToZero()
    {
        for (int length : {8, 19, 76, 267}) {
            QByteArray m(length, char(0xA7));
            m[0] = 8;
            m[2] = m[3] = 0;
            const std::uint16_t sum = IcmpChecksum(m.constData(), length);
            std::memcpy(m.data() + 2, &sum, 2);
            QCOMPARE(IcmpChecksum(m.constData(), length), std::uint16_t(0));
        }
    }

    // The local time's minutes, seconds and milliseconds, read between two
    // readings of the clock; from the first on, going round the hour where
    // it turned meanwhile.
    void hourMilliseconds()
    {
        const auto intoTheHour = [](QTime t) { return t.minute() * 60000 + t.second() * 1000 + t.msec(); };
        const int before = intoTheHour(QTime::currentTime());
        const std::int32_t ms = HourMilliseconds();
        const int after = intoTheHour(QTime::currentTime());
        QVERIFY(ms >= 0 && ms < 3'600'000);
        const bool between = before <= after ? ms >= before && ms <= after : ms >= before || ms <= after;
        QVERIFY2(between, qPrintable(QStringLiteral("%1 read between %2 and %3").arg(ms).arg(before).arg(after)));
    }
};

QTEST_GUILESS_MAIN(TestIcmpChecksum)
#include "tst_icmp_checksum.moc"
