/*
 * Checks how IPv6 addresses are written and read, and how the lookups choose between IPv4 and
 * IPv6. A forward lookup tries IPv4 first and turns to IPv6 only when that gave no address; a
 * reverse lookup goes by whether the text parses as IPv6. Each lookup test sets the fake's
 * callbacks before the call, then compares one outcome string and the fake's lists of what was
 * asked, which show the way taken. Parsing results are compared through the formatter, so the
 * parsing test relies on the formatting one.
 */
#include "lookup/Winshoes.h"
#include "lookup/WinsockIntf.h"
#include "tests/support/answernow.h"
#include "tests/support/fakewinsock.h"

#include <QTest>

// Lets addColumn() and QFETCH carry the address type through QVariant; it has to stand outside the
// class.
Q_DECLARE_METATYPE(TIPv6Address)

// The IPv6 side of the name lookups against a socket interface whose
// answers the test chooses: when IPv6 is asked at all, which answer wins,
// and how an address is written.
class TestWinshoesIPv6 : public QObject
{
    Q_OBJECT

    static TIPv6Address Address(std::initializer_list<unsigned> groups, std::uint32_t scope = 0)
    {
        TIPv6Address address;
        std::size_t i = 0;
        // Each group gives two bytes, high one first: 0x2001 becomes 20 01. Nothing limits the
        // index, so a caller must pass no more than eight groups.
        for (const unsigned group : groups) {
            address.Bytes[i++] = static_cast<std::uint8_t>(group >> 8);
            address.Bytes[i++] = static_cast<std::uint8_t>(group & 0xff);
        }
        address.ScopeId = scope;
        return address;
    }

    // Both helpers give one string for every outcome: the address or name found, or "#" and the
    // error number, as in "#11001". A single text column can therefore describe success and
    // failure.
    static QString Forward(const QString &host) { return answernow::HostToIPText(host); }
    static QString Reverse(const QString &address) { return answernow::IPToHostText(address); }

private slots:
    void initTestCase() { WinsockIntfInitialization(); }
    void cleanupTestCase() { WinsockIntfFinalization(); }

    // The rows pin the canonical text: lower-case hex without leading zeros, and "::" for one run
    // of zero groups.
    void formatIPv6Address_data()
    {
        QTest::addColumn<TIPv6Address>("address");
        QTest::addColumn<QString>("text");
        QTest::newRow("unspecified") << Address({0, 0, 0, 0, 0, 0, 0, 0}) << "::";
        QTest::newRow("loopback") << Address({0, 0, 0, 0, 0, 0, 0, 1}) << "::1";
        QTest::newRow("trailing run") << Address({0x2001, 0xdb8, 0, 0, 0, 0, 0, 0}) << "2001:db8::";
        QTest::newRow("lower case, no leading zeros")
            << Address({0x2001, 0xDB8, 0xABCD, 0x0F, 0, 0, 0, 0x9}) << "2001:db8:abcd:f::9";
        // A single zero group is not a run worth shortening and is written as 0.
        QTest::newRow("one zero group stays") << Address({0x2001, 0xdb8, 0, 1, 1, 1, 1, 1}) << "2001:db8:0:1:1:1:1:1";
        // The zero runs are two and three groups long; the second is longer, so "::" goes there
        // and the first is written out.
        QTest::newRow("longest run wins") << Address({0x2001, 0, 0, 1, 0, 0, 0, 1}) << "2001:0:0:1::1";
        // Both runs are two groups long, so the earlier one is shortened.
        QTest::newRow("first of equal runs") << Address({0x2001, 0xdb8, 0, 0, 1, 0, 0, 1}) << "2001:db8::1:0:0:1";
        QTest::newRow("no zeros") << Address({1, 2, 3, 4, 5, 6, 7, 8}) << "1:2:3:4:5:6:7:8";
        QTest::newRow("all ones") << Address({0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff})
                                  << "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff";
        // Behind the ::ffff: prefix the last two groups are written as IPv4: 0a00 and 0001 give
        // 10.0.0.1.
        QTest::newRow("IPv4-mapped") << Address({0, 0, 0, 0, 0, 0xffff, 0x0a00, 0x0001}) << "::ffff:10.0.0.1";
        // The fifth group is 1, so the prefix does not match and the same last groups stay hex,
        // a00:1.
        QTest::newRow("not mapped: other prefix") << Address({0, 0, 0, 0, 1, 0xffff, 0x0a00, 0x0001})
                                                  << "::1:ffff:a00:1";
        // A scope of 0 adds no % suffix.
        QTest::newRow("link-local, no scope") << Address({0xfe80, 0, 0, 0, 0, 0, 0, 9}) << "fe80::9";
    }
    void formatIPv6Address()
    {
        QFETCH(TIPv6Address, address);
        QFETCH(QString, text);
        QCOMPARE(TWinshoe::FormatIPv6Address(address), text);
    }

    // Accepted text comes back in canonical form, whatever its spelling. IPv4 text, names and
    // surrounding blanks are rejected rather than converted or trimmed.
    void parseIPv6Address_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("parsed"); // empty: no IPv6 address
        QTest::newRow("short") << "2001:db8::9" << "2001:db8::9";
        QTest::newRow("upper case, zero groups") << "2001:DB8:0:0::9" << "2001:db8::9";
        QTest::newRow("leading zeros") << "2001:0db8:0000:0000:0000:0000:0000:0009" << "2001:db8::9";
        QTest::newRow("mapped") << "::ffff:10.0.0.1" << "::ffff:10.0.0.1";
        QTest::newRow("bad digit") << "2001:db8::g" << "";
        QTest::newRow("two runs") << "1::2::3" << "";
        QTest::newRow("nine groups") << "1:2:3:4:5:6:7:8:9" << "";
        QTest::newRow("IPv4") << "10.0.0.1" << "";
        QTest::newRow("name") << "dns.tavrel.test" << "";
        QTest::newRow("blank around") << " ::1" << "";
        // Five characters, ::1, a NUL and x. A parser stopping at the NUL would accept it as the
        // loopback address.
        QTest::newRow("NUL") << QString::fromUtf8("::1\0x", 5) << "";
    }
    void parseIPv6Address()
    {
        QFETCH(QString, text);
        QFETCH(QString, parsed);
        const auto address = TWinshoe::ParseIPv6Address(text);
        // A rejected text gives an empty string here, which matches the empty column.
        QCOMPARE(address ? TWinshoe::FormatIPv6Address(*address) : QString(), parsed);
    }

    // Whatever the IPv4 way answers with an address stands; the IPv6 way is
    // not even asked.
    void ipv4AnswerStands()
    {
        ScopedFakeWinsock fake;
        FakeHostEntry entry("dual.test", {{10, 0, 0, 6}});
        fake->OnGetHostByName = [&](const char *) { return &entry.Entry; };
        // An IPv6 answer is ready, so the empty list of IPv6 names below shows that it was not
        // wanted, not that it was missing.
        fake->OnGetAddrInfo = [&](const char *, std::vector<TIPv6Address> &addresses) {
            addresses = {Address({0x2001, 0xdb8, 0, 0, 0, 0, 0, 6})};
            return 0;
        };
        QCOMPARE(Forward(QStringLiteral("dual.test")), QStringLiteral("10.0.0.6"));
        QVERIFY(fake->IPv6NamesAsked.isEmpty());
    }

    // Where the IPv4 way found no address: the first IPv6 address when
    // there is one, else what the IPv4 way said.
    void ipv6WhereIPv4FoundNone_data()
    {
        QTest::addColumn<int>("ipv4Error");     // -1: an entry without addresses
        QTest::addColumn<int>("ipv6Error");     // 0: two addresses
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<bool>("ipv6Asked");
        QTest::newRow("not found, IPv6 found") << 11001 << 0 << "2001:db8::60" << true;
        QTest::newRow("no data, IPv6 found") << 11004 << 0 << "2001:db8::60" << true;
        QTest::newRow("entry without address, IPv6 found") << -1 << 0 << "2001:db8::60" << true;
        QTest::newRow("quiet failure, IPv6 found") << 0 << 0 << "2001:db8::60" << true;
        QTest::newRow("not found either way") << 11001 << 11001 << "#11001" << true;
        // When both ways fail, the IPv4 number is the one reported; 11003 from the IPv6 way is
        // dropped.
        QTest::newRow("IPv6 fails otherwise: IPv4's number") << 11004 << 11003 << "#11004" << true;
        QTest::newRow("entry without address, no IPv6") << -1 << 11004 << "#11004" << true;
        // IPv4 failure number 0 is tolerated, and a failing IPv6 lookup does not make it louder:
        // the typed name comes back.
        QTest::newRow("quiet failure, no IPv6: still quiet") << 0 << 11001 << "v6.test" << true;
        // After 11002 the IPv6 way is skipped, even though it would have answered.
        QTest::newRow("no answer in time: not asked twice") << 11002 << 0 << "#11002" << false;
        QTest::newRow("no recovery") << 11003 << 0 << "2001:db8::60" << true;
    }
    void ipv6WhereIPv4FoundNone()
    {
        QFETCH(int, ipv4Error);
        QFETCH(int, ipv6Error);
        QFETCH(QString, outcome);
        QFETCH(bool, ipv6Asked);
        ScopedFakeWinsock fake;
        FakeHostEntry empty("v6.test");
        // The -1 of the rows is no library error, only the mark for an entry without addresses, so
        // it is turned into 0 here.
        fake->ErrorNumber = std::max(ipv4Error, 0);
        fake->OnGetHostByName = [&](const char *) { return ipv4Error < 0 ? &empty.Entry : nullptr; };
        fake->OnGetAddrInfo = [&](const char *, std::vector<TIPv6Address> &addresses) {
            // Two addresses, ending in 60 and 61; the expected 2001:db8::60 shows that the first
            // one wins.
            addresses = {Address({0x2001, 0xdb8, 0, 0, 0, 0, 0, 0x60}), Address({0x2001, 0xdb8, 0, 0, 0, 0, 0, 0x61})};
            return ipv6Error;
        };
        QCOMPARE(Forward(QStringLiteral("v6.test")), outcome);
        QCOMPARE(fake->IPv6NamesAsked, ipv6Asked ? QList<QByteArray>{"v6.test"} : QList<QByteArray>{});
        // No address list from the IPv6 call may still be held, whether the lookup succeeded,
        // failed or was never made.
        QCOMPARE(fake->AddrInfoListsHeld(), std::size_t(0));
    }

    // Address text is answered without the resolver, in its text form; the
    // IPv4 way is not asked.
    void ipv6TextInHostToIP()
    {
        ScopedFakeWinsock fake;
        fake->OnGetHostByName = [](const char *) { return nullptr; };
        // Unlike IPv4 text, which is kept as typed, IPv6 text is rewritten in canonical form.
        QCOMPARE(Forward(QStringLiteral("2001:DB8:0:0::9")), QStringLiteral("2001:db8::9"));
        QCOMPARE(Forward(QStringLiteral("::ffff:10.0.0.1")), QStringLiteral("::ffff:10.0.0.1"));
        QVERIFY(fake->NamesAsked.isEmpty());
        QVERIFY(fake->IPv6NamesAsked.isEmpty());
    }

    // Number 11004 gives an empty name and the other failures are reported, the same split as in
    // the IPv4 reverse lookup.
    void ipv6ReverseLookup_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("name") << "2001:DB8:0:0::9" << 0 << "nine.test";
        QTest::newRow("not found") << "2001:db8::9" << 11001 << "#11001";
        QTest::newRow("no answer in time") << "2001:db8::9" << 11002 << "#11002";
        QTest::newRow("no recovery") << "2001:db8::9" << 11003 << "#11003";
        // As for IPv4: a valid name without data leaves the result empty.
        QTest::newRow("no data") << "2001:db8::9" << 11004 << "";
        // A mapped address counts as IPv6 and is asked whole, not as 10.0.0.1.
        QTest::newRow("mapped") << "::ffff:10.0.0.1" << 0 << "nine.test";
    }
    void ipv6ReverseLookup()
    {
        QFETCH(QString, text);
        QFETCH(int, error);
        QFETCH(QString, outcome);
        ScopedFakeWinsock fake;
        fake->OnGetHostByAddr = [](const char *, int, int) { return nullptr; };
        fake->OnGetNameInfo = [&](const TIPv6Address &, std::string &name) {
            name = "nine.test";
            return error;
        };
        QCOMPARE(Reverse(text), outcome);
        // Has to come before the index below: a failed QCOMPARE leaves the function, so an empty
        // list is never read.
        QCOMPARE(fake->IPv6AddressesAsked.size(), 1);
        QCOMPARE(fake->IPv6AddressesAsked[0], *TWinshoe::ParseIPv6Address(text));
        QVERIFY(fake->AddressesAsked.isEmpty());
    }

    // Text that is no IPv6 address goes the IPv4 way, all ones included.
    void invalidIPv6TextGoesTheIPv4Way_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("bad digit") << "2001:db8::g";
        QTest::newRow("two runs") << "1::2::3";
        // The address part is valid, but the zone after % names no interface, which makes the
        // whole text invalid.
        QTest::newRow("unknown zone") << "fe80::1%no-such-interface-here";
    }
    void invalidIPv6TextGoesTheIPv4Way()
    {
        QFETCH(QString, text);
        ScopedFakeWinsock fake;
        fake->ErrorNumber = 11001;
        fake->OnGetHostByAddr = [](const char *, int, int) { return nullptr; };
        // The IPv6 way would succeed here, so "#11001" can only have come from the IPv4 way.
        fake->OnGetNameInfo = [](const TIPv6Address &, std::string &) { return 0; };
        QCOMPARE(Reverse(text), QStringLiteral("#11001"));
        QCOMPARE(fake->AddressesAsked, QList<QByteArray>{QByteArray(4, '\xff')});
        QVERIFY(fake->IPv6AddressesAsked.isEmpty());
    }
};

// As in the IPv4 tests, the class lives in this source file, so its .moc has to be included after
// it.
QTEST_GUILESS_MAIN(TestWinshoesIPv6)
#include "tst_winshoes_ipv6.moc"
