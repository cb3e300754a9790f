/*
 * Checks which texts pass as a server name with an optional port, how a value is taken out of a
 * settings file's bytes, and how a STUN server list is read and looked up. Each check is a pair: a
 * _data slot fills a table, and the slot of the same name runs once per row. The first three pairs
 * call a function on plain values. The last writes files into a temporary directory and points
 * environment variables at it, so that parsing and the order user file, system file, built-in
 * server are tried together.
 */
#include "public_address/inivalue.h"
#include "public_address/settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <utility>

#include <QTest>

// What the "ServiceHost" and "StunServers" settings may hold, and what
// comes of the settings files' lines.
class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    void valid_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("valid");

        const QString label63(63, u'a');
        // The cut leaves labels of 63, 63, 63 and 61 characters, which with three dots make 253.
        // So the name is at the bound for the whole name with no label over its own bound of 63.
        const QString name253 = QStringList(4, label63).join(u'.').left(253); // 4*63+3 = 255 before the cut
        QTest::newRow("host name") << "ip.example.org" << true;
        QTest::newRow("single label") << "localhost" << true;
        QTest::newRow("upper case and hyphens") << "IP-Service.Example-1.NET" << true;
        QTest::newRow("digits in labels") << "1and1.example.123a" << true;
        QTest::newRow("dotted quad") << "203.0.113.7" << true;
        QTest::newRow("zeros") << "0.0.0.0" << true;
        QTest::newRow("name with port") << "ip.example.org:8080" << true;
        QTest::newRow("address with port") << "10.0.0.1:65535" << true;
        QTest::newRow("port 1") << "a.example:1" << true;
        QTest::newRow("63-character label") << label63 + ".example" << true;
        QTest::newRow("253 characters") << name253 << true;
        // The port is not counted in the 253: the text here is 256 characters long.
        QTest::newRow("253 characters and a port") << name253 + ":80" << true;

        QTest::newRow("empty") << "" << false;
        QTest::newRow("blank") << " " << false;
        QTest::newRow("leading blank") << " ip.example.org" << false;
        QTest::newRow("trailing blank") << "ip.example.org " << false;
        QTest::newRow("inner blank") << "ip example.org" << false;
        QTest::newRow("tab") << "ip.example.org\t" << false;
        QTest::newRow("scheme") << "http://ip.example.org" << false;
        QTest::newRow("scheme only") << "http:" << false;
        QTest::newRow("path") << "ip.example.org/hcounter/ip.php" << false;
        QTest::newRow("trailing slash") << "ip.example.org/" << false;
        QTest::newRow("query") << "ip.example.org?x" << false;
        QTest::newRow("user part") << "user@ip.example.org" << false;
        QTest::newRow("line break") << "ip.example.org\r\nX-Evil: 1" << false;
        // The length 16 is given because a plain literal would end at the NUL: 14 characters of
        // name, the NUL and the x. Without it the row would test a good name.
        QTest::newRow("NUL") << QString::fromLatin1("ip.example.org\0x", 16) << false;
        QTest::newRow("DEL") << "ip.example.org\x7f" << false;
        // The last label grows from 61 to 62 characters, still allowed, so only the total of 254
        // can be what refuses this name.
        QTest::newRow("254 characters") << name253 + u'a' << false;
        QTest::newRow("64-character label") << label63 + "a.example" << false;
        QTest::newRow("empty label") << "ip..example.org" << false;
        QTest::newRow("leading dot") << ".example.org" << false;
        QTest::newRow("trailing dot") << "example.org." << false;
        QTest::newRow("leading hyphen") << "-ip.example.org" << false;
        QTest::newRow("trailing hyphen") << "ip-.example.org" << false;
        QTest::newRow("underscore") << "ip_service.example.org" << false;
        QTest::newRow("non-ASCII") << QStringLiteral("bücher.example") << false;
        // QChar::isDigit would take these two characters for digits, so the port check has to look
        // for ASCII 0 to 9.
        QTest::newRow("full-width digit") << QStringLiteral("a.example:８０") << false;
        QTest::newRow("IPv6") << "::1" << false;
        QTest::newRow("bracketed IPv6") << "[2001:db8::1]:80" << false;
        QTest::newRow("empty port") << "ip.example.org:" << false;
        QTest::newRow("port 0") << "ip.example.org:0" << false;
        QTest::newRow("port 65536") << "ip.example.org:65536" << false;
        // The number itself, 80, is in range; what is refused is the six-character spelling, one
        // longer than 65535.
        QTest::newRow("port too long") << "ip.example.org:000080" << false;
        QTest::newRow("signed port") << "ip.example.org:+80" << false;
        QTest::newRow("two ports") << "ip.example.org:80:81" << false;
        QTest::newRow("port alone") << ":80" << false;
        QTest::newRow("octet over 255") << "203.0.113.256" << false;
        QTest::newRow("three parts") << "127.0.1" << false;
        QTest::newRow("five parts") << "1.2.3.4.5" << false;
        QTest::newRow("one number") << "2130706433" << false;
        QTest::newRow("octal part") << "010.0.0.1" << false;
        QTest::newRow("hex part") << "0x7f.0.0.1" << false;
        QTest::newRow("numeric last label") << "ip.example.123" << false;
    }
    void valid()
    {
        QFETCH(QString, value);
        QFETCH(bool, valid);
        QCOMPARE(ValidServiceHost(value), valid);
    }

    // The value a settings file's bytes give a key, as QSettings would
    // read the line.
    void iniValue_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value"); // null: none

        // A null QString stands for a key that is not found. The "" in another row becomes an
        // empty but non-null string, a key present with no value, and the two must stay apart.
        const QString none;
        const QString host = QStringLiteral("ServiceHost");
        QTest::newRow("one line") << QByteArray("ServiceHost=a.example.org\n") << host << "a.example.org";
        QTest::newRow("no line break at the end") << QByteArray("ServiceHost=a") << host << "a";
        QTest::newRow("Windows line breaks") << QByteArray("[General]\r\nServiceHost=a\r\nX=b\r\n") << host
                                             << "a";
        // The three bytes of the UTF-8 byte order mark are skipped; left in, they would become
        // part of the key and ServiceHost would not be found.
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBFServiceHost=a\n") << host << "a";
        QTest::newRow("blanks around key and value")
            << QByteArray("  ServiceHost \t=  a.example.org \t\n") << host << "a.example.org";
        QTest::newRow("empty value") << QByteArray("ServiceHost=\n") << host << "";
        QTest::newRow("equals sign in the value") << QByteArray("ServiceHost=a=b\n") << host << "a=b";
        QTest::newRow("list kept as written") << QByteArray("StunServers=a, b:1\n") << "StunServers"
                                              << "a, b:1";
        QTest::newRow("no such key") << QByteArray("StunServers=a\n") << host << none;
        QTest::newRow("line without equals sign") << QByteArray("ServiceHost\n") << host << none;
        QTest::newRow("key in other case") << QByteArray("servicehost=a\n") << host << none;
        QTest::newRow("longer key") << QByteArray("ServiceHosts=a\n") << host << none;
        QTest::newRow("last line counts") << QByteArray("ServiceHost=a\nServiceHost=b\n") << host << "b";
        QTest::newRow("general in any case") << QByteArray("[general]\nServiceHost=a\n") << host << "a";
        QTest::newRow("unclosed General") << QByteArray("[General\nServiceHost=a\n") << host << "a";
        QTest::newRow("other section") << QByteArray("[Other]\nServiceHost=a\n") << host << none;
        // Lines before any section header belong to General, and the second ServiceHost falls
        // under Other, so the last-line rule does not reach it.
        QTest::newRow("before another section") << QByteArray("ServiceHost=a\n[Other]\nServiceHost=b\n") << host
                                                << "a";
        QTest::newRow("back in General") << QByteArray("[Other]\nServiceHost=b\n[General]\nServiceHost=a\n")
                                         << host << "a";
        QTest::newRow("comment line") << QByteArray("; ServiceHost=a\n") << host << none;
        QTest::newRow("comment after the value")
            << QByteArray("ServiceHost=a.example.org ; the office's\n") << host << "a.example.org";
        QTest::newRow("quoted") << QByteArray("ServiceHost= \"a.example.org\" \n") << host << "a.example.org";
        QTest::newRow("quotes keep blanks") << QByteArray("ServiceHost=\" a \"\n") << host << " a ";
        QTest::newRow("quotes keep ; and =") << QByteArray("ServiceHost=\"a;b=c\"\n") << host << "a;b=c";
        // Quotes may cover only a part of the value. They are removed and the comma they enclosed
        // is no longer marked, so the result reads like a list of three: a, b and c.
        QTest::newRow("quoted part of a list") << QByteArray("StunServers=\"a,b\", c\n") << "StunServers"
                                               << "a,b, c";
        // A quote left open runs on over the line break, and the next
        // line is part of the value, not a setting of its own.
        QTest::newRow("open quote: value") << QByteArray("ServiceHost=\"a\nStunServers=b\n") << host
                                           << "a\nStunServers=b\n";
        QTest::newRow("open quote: next line") << QByteArray("ServiceHost=\"a\nStunServers=b\n") << "StunServers"
                                               << none;
        // The value keeps its five characters a, backslash, x, 6, 2. Decoding the escape, as
        // QSettings does, would make it ab.
        QTest::newRow("backslash kept") << QByteArray("ServiceHost=a\\x62\n") << host << "a\\x62";
        // 12 bytes of key and equals sign, then a, NUL, b and the line break make 16; the count
        // keeps the literal from ending at the NUL.
        QTest::newRow("NUL kept") << QByteArray("ServiceHost=a\0b\n", 16) << host << QString::fromLatin1("a\0b", 3);
        QTest::newRow("empty file") << QByteArray() << host << none;
    }
    void iniValue()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, key);
        QFETCH(QString, value);
        const std::optional<QString> got = IniValue(data, key);
        // A null and an empty QString compare equal, so this line, not the comparison of values
        // below, tells a missing key from an empty value.
        QCOMPARE(got.has_value(), !value.isNull());
        if (got)
            QCOMPARE(*got, value);
    }

    void stunServers_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QList<TStunServer>>("servers");

        using L = QList<TStunServer>;
        // Valid and empty is a result of its own: a list with no servers, unlike the refused rows
        // further down that give no list at all.
        QTest::newRow("empty: off") << "" << true << L{};
        QTest::newRow("blank: off") << "  " << true << L{};
        QTest::newRow("default port") << "stun.example.org" << true << L{{"stun.example.org", 3478}};
        QTest::newRow("list with ports and blanks")
            << " stun.example.org:19302 ,192.0.2.1,stun2.example.net:443"
            << true << L{{"stun.example.org", 19302}, {"192.0.2.1", 3478}, {"stun2.example.net", 443}};
        QTest::newRow("empty entry") << "stun.example.org,,192.0.2.1" << false << L{};
        QTest::newRow("trailing comma") << "stun.example.org," << false << L{};
        // The good first entry does not survive: the list is taken whole or not at all.
        QTest::newRow("one bad entry") << "stun.example.org, stun:/x" << false << L{};
        QTest::newRow("port 0") << "stun.example.org:0" << false << L{};
        QTest::newRow("scheme") << "stun:stun.example.org" << false << L{};
        QTest::newRow("IPv6 address") << "[2001:db8::1]:3478" << false << L{};
        // Sixteen is the most that is accepted. The entries are all the same, which also shows
        // that duplicates are kept and counted.
        QTest::newRow("16 servers") << QStringList(16, "s.example.org").join(u',') << true
                                    << L(16, {"s.example.org", 3478});
        QTest::newRow("17 servers") << QStringList(17, "s.example.org").join(u',') << false << L{};
    }
    void stunServers()
    {
        QFETCH(QString, value);
        QFETCH(bool, valid);
        QFETCH(QList<TStunServer>, servers);
        const std::optional<QList<TStunServer>> parsed = ParseStunServers(value);
        QCOMPARE(parsed.has_value(), valid);
        if (valid)
            QVERIFY(*parsed == servers);
    }

    // What comes of the lines a user writes: "a, b" is a list, an empty
    // value turns STUN off, a bad value or a file over the size bound is
    // passed over.
    void stunServersFromFiles_data()
    {
        QTest::addColumn<QByteArray>("user");   // null: no file
        QTest::addColumn<QByteArray>("system"); // null: no file
        QTest::addColumn<QList<TStunServer>>("servers");

        using L = QList<TStunServer>;
        const QByteArray none;
        const L builtIn{{"builtin.example.org", 3478}};
        QTest::newRow("no file: built in") << none << none << builtIn;
        QTest::newRow("file without the key") << QByteArray("ServiceHost=\n") << none << builtIn;
        QTest::newRow("one server") << QByteArray("StunServers=192.0.2.1:5000\n") << none
                                    << L{{"192.0.2.1", 5000}};
        QTest::newRow("list") << QByteArray("StunServers=a.example.org, b.example.org:1\n") << none
                              << L{{"a.example.org", 3478}, {"b.example.org", 1}};
        QTest::newRow("quoted list") << QByteArray("StunServers=\"a.example.org,b.example.org\"\n") << none
                                     << L{{"a.example.org", 3478}, {"b.example.org", 3478}};
        // An empty user value is a valid answer, so the search ends there and the system file's
        // server is not used.
        QTest::newRow("empty: off") << QByteArray("StunServers=\n") << QByteArray("StunServers=c.example.org\n")
                                    << L{};
        QTest::newRow("system file") << none << QByteArray("StunServers=c.example.org\n")
                                     << L{{"c.example.org", 3478}};
        // A refused value, unlike an empty one, lets the search go on to the next file.
        QTest::newRow("bad user value: system file")
            << QByteArray("StunServers=a b\n") << QByteArray("StunServers=c.example.org\n")
            << L{{"c.example.org", 3478}};
        // This line has 26 bytes, so the padding is 27 semicolons fewer than the bound, and the
        // closing line break brings the file to exactly MaxSettingsFileSize.
        const QByteArray line = "StunServers=a.example.org\n";
        // Padded with a comment to the byte.
        const QByteArray atBound = line + QByteArray(MaxSettingsFileSize - line.size() - 1, ';') + "\n";
        QTest::newRow("user file at the size bound") << atBound << QByteArray("StunServers=c.example.org\n")
                                                     << L{{"a.example.org", 3478}};
        // The setting stands whole at the front of the file, yet one byte too many makes the whole
        // file count for nothing; it is not read up to the bound.
        QTest::newRow("user file a byte over: system file") << atBound + ";" << QByteArray("StunServers=c.example.org\n")
                                                           << L{{"c.example.org", 3478}};
        // QSettings' notation for a byte array is not unpacked; the text is judged as written and
        // refused as a host name.
        QTest::newRow("bad everywhere: built in")
            << QByteArray("StunServers=a b\n") << QByteArray("StunServers=@ByteArray(c.example.org)\n") << builtIn;
    }
    void stunServersFromFiles()
    {
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, system);
        QFETCH(QList<TStunServer>, servers);
        // Removed with its content when the function returns, so rows do not see each other's
        // files.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString userDir = dir.path() + QStringLiteral("/user");
        const QString systemDir = dir.path() + QStringLiteral("/system");
#ifdef Q_OS_WIN
        // Where Windows programs keep settings: the user's, then the machine's.
        const QString folder = QStringLiteral("/Tavrel");
        const char *userVariable = "APPDATA";
        const char *systemVariable = "PROGRAMDATA";
#else
        const QString folder = QStringLiteral("/tavrel");
        const char *userVariable = "XDG_CONFIG_HOME";
        const char *systemVariable = "XDG_CONFIG_DIRS";
#endif
        for (const auto &[path, content] : {std::pair{userDir, user}, std::pair{systemDir, system}}) {
            QVERIFY(QDir().mkpath(path + folder));
            // The file object lives for one turn of the loop: its destructor flushes and closes
            // it, so the bytes are in place before StunServers reads them.
            QFile file(path + folder + QStringLiteral("/tavrel.conf"));
            if (!content.isNull())
                QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
        }
        // Both variables are set for each row and before the call below. Left alone, the lookup
        // could find the settings of whoever runs the test.
        qputenv(userVariable, QDir::toNativeSeparators(userDir).toLocal8Bit());
        qputenv(systemVariable, QDir::toNativeSeparators(systemDir).toLocal8Bit());
        QVERIFY(StunServers(QStringLiteral("builtin.example.org")) == servers);
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
