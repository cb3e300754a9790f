/*
 * Checks which host a button click asks for the public address when that host comes from a
 * settings file. A test writes a user or system file below the scratch directory, builds a window,
 * clicks, and compares the text field and the recorded message boxes. The three links give the
 * client three different addresses, so the address shown also proves which way was taken.
 * initTestCase must set the configuration variables and start nginx before the first window, and
 * init restores names and empties the folders before every row. The last test skips the window and
 * talks to nginx over a raw socket.
 */
#include "app/lxbutton.h"
#include "app/Unit1.h"
#include "public_address/NMHTTP.h"
#include "public_address/settings.h"
#include "tests/netns/nginxservice.h"
#include "tests/netns/scriptedserver.h"
#include "tests/netns/servicenet.h"
#include "tests/support/formfixture.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTcpSocket>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

using namespace std::chrono_literals;

namespace {

// Compared in full with the recorded error box, so a change of the application's wording has to be
// repeated here.
const QString FailureText = QStringLiteral(
    "Kann die IP-Adresse nicht erzeugen! Bitte sicherstellen daß Sie mit dem Internetverbunden sind.");

// What nginx answers on each way (the client's own address on that link).
const QString ViaBuiltIn = QStringLiteral("10.77.0.1");
const QString ViaName = QStringLiteral("10.78.0.1");
const QString ViaPort = QStringLiteral("10.79.0.1");

using Kind = RecordingMessages::Kind;

QString UserConfigHome() { return netns::ScratchDir() + QStringLiteral("/user-config"); }
QString SystemConfigDir() { return netns::ScratchDir() + QStringLiteral("/system-config"); }
QString UserFile() { return UserConfigHome() + QStringLiteral("/tavrel/tavrel.conf"); }
QString SystemFile() { return SystemConfigDir() + QStringLiteral("/tavrel/tavrel.conf"); }

// Leaves both folders present but empty. Removing the whole tree also clears what a row put in the
// file's place: a directory, a pipe or a symbolic link, whose target stays untouched.
void RemoveSettings()
{
    for (const QString &dir : {UserConfigHome(), SystemConfigDir()}) {
        QDir(dir).removeRecursively();
        // Write does not create folders, so this one has to exist again before a test runs.
        QDir().mkpath(dir + QStringLiteral("/tavrel"));
    }
}

// False when the file cannot be opened or takes fewer bytes than given. Old content is cut off
// first, and closing on return hands the bytes over before the next click reads them.
bool Write(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// File access checked as another user, on this thread only; root's
// override of permission bits is off meanwhile.
class TFileAccessAs
{
public:
    // setfsuid returns the id in force before the call, which is what the destructor needs to put
    // it back.
    explicit TFileAccessAs(uid_t uid) : FBefore(static_cast<uid_t>(setfsuid(uid))) {}
    // Runs on every way out of the scope, including the early return of a failed QCOMPARE, so
    // later tests don't inherit the other user's access.
    ~TFileAccessAs() { setfsuid(FBefore); }
    TFileAccessAs(const TFileAccessAs &) = delete;
    TFileAccessAs &operator=(const TFileAccessAs &) = delete;

private:
    uid_t FBefore;
};

// A settings file padded with a comment to exactly `size` bytes.
QByteArray PaddedTo(const QByteArray &setting, qint64 size)
{
    // With the 28-byte line "ServiceHost=svc.tavrel.test" and its line end, the comment start
    // makes 30 bytes; size - 31 letters and the last line end then give exactly size. The size
    // must be at least the setting's length plus 3, or the number of letters turns negative.
    QByteArray file = setting + "; ";
    file += QByteArray(size - file.size() - 1, 'x') + "\n";
    return file;
}

// A stored value of lists in lists, as deep as the size bound allows (raw
// bytes, 8 a level), beside a real setting: Qt reads such a value by
// recursion.
QByteArray NestedValueAndSetting()
{
    const QByteArray head = "Other=@Variant(";
    // The real setting follows the nested value, so it is found only if reading gets past that
    // value.
    const QByteArray tail = ")\nServiceHost=svc.tavrel.test\n";
    // The length is given because the literal holds zero bytes, at which a plain C string would
    // end.
    const QByteArray level("\0\0\0\t\0\0\0\x01", 8); // a list (type 9) of one
    QByteArray file = head;
    // Counts the tail too, so the file ends at most 7 bytes below the bound and its size is no
    // ground for refusing it.
    while (file.size() + level.size() + tail.size() <= MaxSettingsFileSize)
        file += level;
    return file + tail;
}

struct TWindow : FormFixture {
    TWindow()
    {
        // A click that falls back to the built-in host then lands on the test's nginx and shows
        // ViaBuiltIn.
        Form->BuiltInServiceHost = QString::fromLatin1(TestServiceHost);
        Form->NMHTTP1->SetNoProgressTimeoutForTesting(3s);
    }
    // The field is read right after the click, so the tests rely on the click returning only when
    // the lookup has ended, with or without an address.
    QString Click()
    {
        FormFixture::Click(Form->lxButton6);
        return Form->Edit10->text();
    }
};

} // namespace

// The service host as a run-time setting, against Debian's nginx running
// the shipped snippet: the setting names the service, a bad or unreadable
// settings file leaves the built-in host, and an edit counts at the next
// click.
class TestServiceSetting : public QObject
{
    Q_OBJECT
    std::unique_ptr<netns::Peer> FService;

private slots:
    void initTestCase()
    {
        // Both variables point into the scratch directory, so the settings of whoever runs the
        // tests can neither be read nor overwritten.
        qputenv("XDG_CONFIG_HOME", UserConfigHome().toLocal8Bit());
        qputenv("XDG_CONFIG_DIRS", SystemConfigDir().toLocal8Bit());
        FService = nginxservice::Start();
        QVERIFY(FService);
    }
    void init()
    {
        // Needed before every row because hostileFileLeavesTheBuiltInHost adds a name of its own.
        nginxservice::PointNames();
        RemoveSettings();
    }
    void cleanupTestCase() { FService.reset(); }

    void settingNamesTheService_data()
    {
        QTest::addColumn<QByteArray>("user");   // null: no file
        QTest::addColumn<QByteArray>("system"); // null: no file
        QTest::addColumn<QString>("shown");

        // A default-constructed QByteArray is null, which the test tells from an empty one by
        // isNull; QByteArray("") would write an empty file instead.
        const QByteArray none;
        QTest::newRow("no file: built-in host") << none << none << ViaBuiltIn;
        QTest::newRow("name") << QByteArray("ServiceHost=svc.tavrel.test\n") << none << ViaName;
        QTest::newRow("address and port") << QByteArray("ServiceHost=10.79.0.2:8080\n") << none << ViaPort;
        QTest::newRow("section, blanks, CR LF")
            << QByteArray("[General]\r\nServiceHost = svc.tavrel.test\r\n") << none << ViaName;
        // The second ServiceHost belongs to [Other]. Its name does not resolve, so taking it would
        // give the failure box instead of an address.
        QTest::newRow("quoted, comment, other section")
            << QByteArray("; where the address comes from\nServiceHost=\"10.79.0.2:8080\"\n"
                          "[Other]\nServiceHost=nowhere.tavrel.test\n")
            << none << ViaPort;
        // Left in place, the three bytes would become part of the key's name and the setting would
        // not be found.
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBFServiceHost=svc.tavrel.test\n") << none
                                         << ViaName;
        QTest::newRow("no line end") << QByteArray("ServiceHost=svc.tavrel.test") << none << ViaName;
        // Partner of the row "one byte over the size bound": together they fix the bound to the
        // byte.
        QTest::newRow("at the size bound")
            << PaddedTo("ServiceHost=svc.tavrel.test\n", MaxSettingsFileSize) << none << ViaName;
        QTest::newRow("deeply nested value beside it") << NestedValueAndSetting() << none << ViaName;
        QTest::newRow("system file") << none << QByteArray("ServiceHost=svc.tavrel.test\n") << ViaName;
        QTest::newRow("user over system") << QByteArray("ServiceHost=10.79.0.2:8080\n")
                                          << QByteArray("ServiceHost=svc.tavrel.test\n") << ViaPort;
        QTest::newRow("user file without the key")
            << QByteArray("Other=1\n") << QByteArray("ServiceHost=svc.tavrel.test\n") << ViaName;
        // A refused value counts like a missing one: the search goes on to the system file and
        // does not jump to the built-in host.
        QTest::newRow("bad user value: system file")
            << QByteArray("ServiceHost=http://10.79.0.2:8080/\n") << QByteArray("ServiceHost=svc.tavrel.test\n")
            << ViaName;
        QTest::newRow("bad values everywhere") << QByteArray("ServiceHost=a b\n")
                                               << QByteArray("ServiceHost=svc.tavrel.test/x\n") << ViaBuiltIn;
    }
    void settingNamesTheService()
    {
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, system);
        QFETCH(QString, shown);
        if (!user.isNull())
            QVERIFY(Write(UserFile(), user));
        if (!system.isNull())
            QVERIFY(Write(SystemFile(), system));
        TWindow w;
        QCOMPARE(w.Click(), shown);
        // A refused value is passed over silently; no box tells the user about it.
        QVERIFY(w.Messages.All.empty());
    }

    // Every one of these would lead elsewhere if it were taken.
    void hostileFileLeavesTheBuiltInHost_data()
    {
        QTest::addColumn<QString>("special"); // empty: a file holding `content`
        QTest::addColumn<QByteArray>("content");

        const QString file;
        // 240 letters plus the 12 characters of ".tavrel.test" make 252; the row below adds "xx"
        // for 254, one more than a DNS name may have in text form.
        const QByteArray longName = QByteArray(240, 'l') + ".tavrel.test"; // 252

        QTest::newRow("empty value") << file << QByteArray("ServiceHost=\n");
        QTest::newRow("blank") << file << QByteArray("ServiceHost=\" \"\n");
        QTest::newRow("blank after the name") << file << QByteArray("ServiceHost=\"svc.tavrel.test \"\n");
        QTest::newRow("scheme") << file << QByteArray("ServiceHost=http://svc.tavrel.test\n");
        QTest::newRow("path") << file << QByteArray("ServiceHost=svc.tavrel.test/hcounter\n");
        // The file holds the backslash sequences themselves, which INI reading turns into a real
        // CR LF. Taken as a host, the rest would become a header line of its own in the request.
        QTest::newRow("escaped line break")
            << file << QByteArray("ServiceHost=\"svc.tavrel.test\\r\\nX-Extra: 1\"\n");
        QTest::newRow("control character") << file << QByteArray("ServiceHost=svc.tavrel.test\x01\n");
        // The length of 29 covers 27 characters, the zero byte and the line end; without it the
        // array would stop before the zero byte.
        QTest::newRow("NUL") << file << QByteArray("ServiceHost=svc.tavrel.test\0\n", 29);
        QTest::newRow("254 characters, in the hosts file") << file << "ServiceHost=" + longName + "xx\n";
        QTest::newRow("port 0") << file << QByteArray("ServiceHost=svc.tavrel.test:0\n");
        // 73616 is 65536 + 8080, so a port cut to 16 bits would become 8080 and reach the working
        // server.
        QTest::newRow("port 65536") << file << QByteArray("ServiceHost=10.79.0.2:73616\n");
        // Without quotes the comma makes Qt's INI reader return a list of strings; its first
        // element alone would lead to ViaName.
        QTest::newRow("list") << file << QByteArray("ServiceHost=svc.tavrel.test, 10.79.0.2\n");
        QTest::newRow("stored byte array") << file << QByteArray("ServiceHost=@ByteArray(svc.tavrel.test)\n");
        QTest::newRow("only in another section") << file << QByteArray("[Net]\nServiceHost=svc.tavrel.test\n");
        QTest::newRow("key in other case") << file << QByteArray("servicehost=svc.tavrel.test\n");
        // Computed bytes rather than random ones, so a failure can be repeated.
        QByteArray garbage;
        for (int i = 0; i < 4096; ++i)
            garbage += char((i * 7919) >> 3);
        QTest::newRow("binary garbage") << file << garbage;
        QTest::newRow("one byte over the size bound")
            << file << PaddedTo("ServiceHost=svc.tavrel.test\n", MaxSettingsFileSize + 1);
        QTest::newRow("huge sparse file") << QStringLiteral("sparse") << QByteArray();
        QTest::newRow("unreadable") << QStringLiteral("unreadable") << QByteArray();
        QTest::newRow("named pipe") << QStringLiteral("fifo") << QByteArray();
        QTest::newRow("directory") << QStringLiteral("directory") << QByteArray();
        QTest::newRow("link to /dev/zero") << QStringLiteral("zero") << QByteArray();
        QTest::newRow("dangling link") << QStringLiteral("dangling") << QByteArray();
    }
    void hostileFileLeavesTheBuiltInHost()
    {
        QFETCH(QString, special);
        QFETCH(QByteArray, content);
        const QByteArray longName = QByteArray(240, 'l') + ".tavrel.test";
        // The 254-character name resolves to a working server here, so only its length can keep it
        // from being used. It must be spelled as in the data function.
        nginxservice::PointNames("10.78.0.2 " + longName + "xx\n");
        const QByteArray path = QFile::encodeName(UserFile());
        const QByteArray setting = "ServiceHost=svc.tavrel.test\n";
        // The guard below then changes nothing, except in the unreadable row.
        uid_t readAs = geteuid();
        if (special.isEmpty()) {
            QVERIFY(Write(UserFile(), content));
        } else if (special == QLatin1String("sparse")) {
            QVERIFY(Write(UserFile(), setting));
            // Grows the file to 1 GiB without filling the disk. The valid setting at its start
            // would be found by a reader that looked at the beginning only.
            QVERIFY(truncate(path.constData(), std::int64_t(1) << 30) == 0);
        } else if (special == QLatin1String("unreadable")) {
            QVERIFY(Write(UserFile(), setting));
            QVERIFY(chmod(path.constData(), 0) == 0);
            // Root may read a file of mode 0, so the click has to run under an ordinary user id
            // for the mode to matter.
            readAs = 65534;
        } else if (special == QLatin1String("fifo")) {
            // Opening a pipe for reading normally blocks until a writer comes, and none does here,
            // so a plain open would hang the click.
            QVERIFY(mkfifo(path.constData(), 0644) == 0);
        } else if (special == QLatin1String("directory")) {
            QVERIFY(QDir().mkpath(UserFile()));
        } else if (special == QLatin1String("zero")) {
            // Reading never reaches an end here, so a reader without a size limit would not stop.
            QVERIFY(symlink("/dev/zero", path.constData()) == 0);
        } else if (special == QLatin1String("dangling")) {
            QVERIFY(symlink("/nonexistent/tavrel.conf", path.constData()) == 0);
        }

        TWindow w;
        {
            // The inner scope limits the other user id to the click; the window is built and torn
            // down under the test's own.
            const TFileAccessAs access(readAs);
            QCOMPARE(w.Click(), ViaBuiltIn);
        }
        QVERIFY(w.Messages.All.empty());
    }

    // Control for the unreadable row: the same file, readable, is taken.
    void readableFileIsTaken()
    {
        QVERIFY(Write(UserFile(), "ServiceHost=svc.tavrel.test\n"));
        TWindow w;
        const TFileAccessAs access(65534);
        QCOMPARE(w.Click(), ViaName);
    }

    // Both values are well formed, so they are taken. The second is the address that works with
    // :8080, here without its port.
    void failingServiceGivesTheFailureBox_data()
    {
        QTest::addColumn<QByteArray>("setting");
        QTest::newRow("name that does not resolve") << QByteArray("nowhere.tavrel.test");
        QTest::newRow("no server on that port") << QByteArray("10.79.0.2");
    }
    void failingServiceGivesTheFailureBox()
    {
        QFETCH(QByteArray, setting);
        QVERIFY(Write(UserFile(), "ServiceHost=" + setting + "\n"));
        TWindow w;
        // A host that was taken but fails is not replaced by the built-in one: the user gets one
        // error box, and the field shows this text.
        QCOMPARE(w.Click(), QStringLiteral("Default.htm"));
        QCOMPARE(w.Messages.Texts(Kind::Error), QStringList{FailureText});
        QCOMPARE(w.Messages.All.size(), std::size_t(1));
    }

    // One window throughout, so the file must be read at each click and not just when the window
    // is built.
    void changedSettingCountsAtTheNextClick()
    {
        TWindow w;
        QCOMPARE(w.Click(), ViaBuiltIn);
        QVERIFY(Write(UserFile(), "ServiceHost=svc.tavrel.test\n"));
        QCOMPARE(w.Click(), ViaName);
        QVERIFY(Write(UserFile(), "ServiceHost=10.79.0.2:8080\n"));
        QCOMPARE(w.Click(), ViaPort);
        // After a good value a bad one leads to the built-in host, not to the last host that
        // worked; removing the file below does the same.
        QVERIFY(Write(UserFile(), "ServiceHost=10.79.0.2:0\n"));
        QCOMPARE(w.Click(), ViaBuiltIn);
        QVERIFY(Write(UserFile(), "ServiceHost=10.79.0.2:8080\n"));
        QCOMPARE(w.Click(), ViaPort);
        QVERIFY(QFile::remove(UserFile()));
        QCOMPARE(w.Click(), ViaBuiltIn);
        QVERIFY(w.Messages.All.empty());
    }

    // The README's place: ~/.config when XDG_CONFIG_HOME is not set.
    void homeConfigWithoutXdgConfigHome()
    {
        const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
        const QByteArray home = qgetenv("HOME");
        const QString newHome = netns::ScratchDir() + QStringLiteral("/home");
        QVERIFY(QDir().mkpath(newHome + QStringLiteral("/.config/tavrel")));
        QVERIFY(Write(newHome + QStringLiteral("/.config/tavrel/tavrel.conf"), "ServiceHost=svc.tavrel.test\n"));
        qunsetenv("XDG_CONFIG_HOME");
        qputenv("HOME", newHome.toLocal8Bit());
        TWindow w;
        const QString shown = w.Click();
        // Restored before the comparison, because a failing QCOMPARE returns at once and would
        // leave later tests with the changed environment.
        qputenv("XDG_CONFIG_HOME", configHome);
        qputenv("HOME", home);
        QCOMPARE(shown, ViaName);
    }

    // Only the host changes: the request's bytes are those of every click.
    void requestBytesUnchanged()
    {
        // The scripted address belongs to none of the links, so seeing it proves that this server
        // answered.
        TScriptedServer server(*FService, 8081, {{"HTTP/1.0 200 OK\r\n\r\n192.0.2.5"}});
        QVERIFY(server.Listening());
        QVERIFY(Write(UserFile(), "ServiceHost=svc.tavrel.test:8081\n"));
        TWindow w;
        QCOMPARE(w.Click(), QStringLiteral("192.0.2.5"));
        // The expected request is built from the name alone, although the setting carries port
        // 8081.
        QCOMPARE(server.Requests(), QList<QByteArray>{ExpectedRequest("/hcounter/ip.php", "svc.tavrel.test")});
    }

    // The snippet answers with the connection's address, whatever a header
    // of the request claims, and says not to cache it; behind the real-IP
    // module, a forwarded address counts from a trusted proxy only.
    void snippetTrustsNoHeader_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("shown");

        QTest::newRow("plain") << QStringLiteral("10.77.0.2") << 80 << ViaBuiltIn;
        QTest::newRow("from the trusted proxy") << QStringLiteral("10.78.0.2") << 8082 << QStringLiteral("203.0.113.9");
        QTest::newRow("from anyone else") << QStringLiteral("10.79.0.2") << 8082 << ViaPort;
    }
    void snippetTrustsNoHeader()
    {
        QFETCH(QString, server);
        QFETCH(int, port);
        QFETCH(QString, shown);
        QTcpSocket socket;
        socket.connectToHost(server, quint16(port));
        QVERIFY(socket.waitForConnected(5000));
        // Each header claims a different address, so a wrong body tells which one was believed.
        socket.write("GET /hcounter/ip.php HTTP/1.0\r\nHost: x\r\nX-Forwarded-For: 203.0.113.9\r\n"
                     "X-Real-IP: 198.51.100.1\r\nForwarded: for=198.51.100.2\r\n\r\n");
        QByteArray response;
        // Ends when the server closes the connection, or after 5 s without data.
        while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
            response += socket.readAll();
        // Picks up bytes that arrived together with the close, after which the loop no longer
        // runs.
        response += socket.readAll();
        const qsizetype end = response.indexOf("\r\n\r\n");
        QVERIFY(end > 0);
        // Keeps the CR LF of the last header line, so the searches below match a header in last
        // place too. Lower case is needed because header names may come in any case.
        const QByteArray header = response.left(end + 2).toLower();
        QCOMPARE(response.mid(end + 4), shown.toLatin1());
        QVERIFY(header.startsWith("http/1.1 200 "));
        QVERIFY(header.contains("\r\ncontent-type: text/plain\r\n"));
        QVERIFY(header.contains("\r\ncache-control: no-store\r\n"));
    }
};

TAVREL_NETNS_GUI_TEST_MAIN(TestServiceSetting)
#include "tst_servicesetting.moc"
