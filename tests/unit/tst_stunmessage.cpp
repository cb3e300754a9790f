/*
 * Builds STUN datagrams byte by byte, then checks the request against them and which address, if
 * any, is read out of a response. The helpers nest: an address value goes into an attribute, and
 * attributes go into a message. Their optional parameters put a wrong length, type, family or id
 * in one place while the rest stays correct. The request and the messages share one transaction id
 * by default, which a response has to carry to be accepted.
 */
#include "public_address/stunmessage.h"

#include <QByteArray>
#include <QTest>

#include <cstring>

#include <optional>

namespace {

const TStunTransactionId Id = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
const QByteArray IdBytes("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c", 12);

QByteArray Be16(int v) { return QByteArray(1, char(v >> 8)) + char(v & 0xFF); }

// The length field gives the value without its padding, or the given length when a row needs a
// false one. The padding fills up to a multiple of four: 10 bytes of value give -10 & 3 = 2 zero
// bytes, 8 give none.
QByteArray Attribute(int type, const QByteArray &value, int length = -1)
{
    return Be16(type) + Be16(length < 0 ? int(value.size()) : length) + value +
           QByteArray(-value.size() & 3, '\0');
}

// An IPv4 address value; XOR-ed with the magic cookie when `xored`.
QByteArray Ipv4(const QByteArray &address, bool xored, int family = 1)
{
    QByteArray value = QByteArray(1, '\0') + char(family) + Be16(40000);
    // With the cookie, C6 33 64 17 goes out as E7 21 C0 55. The port before it stays plain in both
    // forms, as the rows compare addresses only.
    for (int i = 0; i < 4; ++i)
        value += char(address[i] ^ (xored ? "\x21\x12\xA4\x42"[i] : 0));
    return value;
}

QByteArray Ipv6() { return QByteArray(1, '\0') + char(2) + Be16(40000) + QByteArray(16, '\x20'); }

// The header is 20 bytes: type, length, magic cookie and id. Its length field counts the
// attributes alone.
QByteArray Message(const QByteArray &attributes, int type = 0x0101, const QByteArray &id = IdBytes,
                   int length = -1)
{
    return Be16(type) + Be16(length < 0 ? int(attributes.size()) : length) + QByteArray("\x21\x12\xA4\x42", 4) +
           id + attributes;
}

const QByteArray Public("\xC6\x33\x64\x17", 4); // 198.51.100.23
const QByteArray Old("\xC0\x00\x02\x09", 4);    // 192.0.2.9
const QByteArray XorMapped = Attribute(0x0020, Ipv4(Public, true));
const QByteArray Mapped = Attribute(0x0001, Ipv4(Old, false));

// Copies the bytes as they lie, so the number is in network byte order whatever the machine, the
// form expected from StunMappedAddress.
quint32 Address(const QByteArray &bytes)
{
    quint32 a;
    std::memcpy(&a, bytes.constData(), 4);
    return a;
}

} // namespace

// The two STUN messages on the wire: the request we send and which
// responses give an address.
class TestStunMessage : public QObject
{
    Q_OBJECT
private slots:
    void request()
    {
        const auto bytes = StunBindingRequest(Id);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(bytes.data()), int(bytes.size())),
                 Message(QByteArray(), 0x0001));
    }

    void responses_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QByteArray>("address"); // empty: none

        const QByteArray none;
        // Differs from Id in the last byte only, so a comparison that stops short would let it
        // through.
        const QByteArray otherId("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0d", 12);
        QTest::newRow("XOR-MAPPED-ADDRESS") << Message(XorMapped) << Public;
        QTest::newRow("with optional attributes after it")
            << Message(XorMapped + Attribute(0x8022, "coturn-4.6") + Attribute(0x802B, Ipv4(Old, false)))
            << Public;
        QTest::newRow("MAPPED-ADDRESS only (old server)") << Message(Mapped) << Old;
        QTest::newRow("old server's other address attributes")
            << Message(Mapped + Attribute(0x0004, Ipv4(Public, false)) + Attribute(0x0005, Ipv4(Public, false)))
            << Old;
        QTest::newRow("XOR preferred to plain") << Message(Mapped + XorMapped) << Public;
        QTest::newRow("first of two XOR") << Message(XorMapped + Attribute(0x0020, Ipv4(Old, true))) << Public;
        QTest::newRow("IPv6 mapped address only") << Message(Attribute(0x0020, Ipv6())) << none;
        // An IPv6 address is passed over rather than ending the search.
        QTest::newRow("IPv6 XOR, IPv4 plain") << Message(Attribute(0x0020, Ipv6()) + Mapped) << Old;
        QTest::newRow("other transaction id") << Message(XorMapped, 0x0101, otherId) << none;
        QTest::newRow("wrong magic cookie")
            << QByteArray(Message(XorMapped)).replace(4, 4, QByteArray("\x21\x12\xA4\x43", 4)) << none;
        QTest::newRow("request, not response") << Message(XorMapped, 0x0001) << none;
        QTest::newRow("error response") << Message(XorMapped + Attribute(0x0009, QByteArray("\0\0\x04\0Bad", 7)),
                                                   0x0111)
                                        << none;
        QTest::newRow("unknown family") << Message(Attribute(0x0020, Ipv4(Public, true, 3))) << none;
        QTest::newRow("address attribute too short") << Message(Attribute(0x0020, Ipv4(Public, true).left(6)))
                                                     << none;
        // Family 1 with 8 + 12 = 20 bytes of value: the size has to fit the family, not just be
        // large enough.
        QTest::newRow("IPv4 value with IPv6 length")
            << Message(Attribute(0x0020, Ipv4(Public, true) + QByteArray(12, '\0'))) << none;
        QTest::newRow("attribute longer than the message")
            << Message(Attribute(0x0020, Ipv4(Public, true), 12)) << none;
        QTest::newRow("attribute header cut") << Message(XorMapped + Be16(0x8022)) << none;
        // The attributes take 4 + 8 = 12 bytes; this row claims 16 and the next one 8, and both
        // are refused.
        QTest::newRow("length field too long") << Message(XorMapped, 0x0101, IdBytes, 16) << none;
        QTest::newRow("length field too short") << Message(XorMapped, 0x0101, IdBytes, 8) << none;
        QTest::newRow("datagram cut") << Message(XorMapped).chopped(1) << none;
        QTest::newRow("header only") << Message(QByteArray()) << none;
        QTest::newRow("shorter than a header") << Message(QByteArray()).left(19) << none;
        // An unknown type below 0x8000 must be understood by the receiver, so the good address
        // behind it does not count; the optional type in the next row is skipped.
        QTest::newRow("unknown attribute that must be understood")
            << Message(Attribute(0x7FFF, "x") + XorMapped) << none;
        QTest::newRow("unknown optional attribute") << Message(Attribute(0xC001, "x") + XorMapped) << Public;
        // What comes after MESSAGE-INTEGRITY is not covered by it, and so gives no address.
        QTest::newRow("after MESSAGE-INTEGRITY") << Message(Attribute(0x0008, QByteArray(20, 'i')) + XorMapped)
                                                 << none;
        QTest::newRow("larger than any answer")
            << Message(XorMapped + Attribute(0x8022, QByteArray(1500, 's'))) << none;
    }
    void responses()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QByteArray, address);
        const std::optional<quint32> mapped =
            StunMappedAddress(reinterpret_cast<const std::uint8_t *>(datagram.constData()),
                              std::size_t(datagram.size()), Id);
        QCOMPARE(mapped.has_value(), !address.isEmpty());
        if (mapped)
            QCOMPARE(*mapped, Address(address));
    }
};

QTEST_GUILESS_MAIN(TestStunMessage)
#include "tst_stunmessage.moc"
