#include "tests/netns/nginxservice.h"
#include "tests/netns/pingnet.h"
#include "tests/netns/testdns.h"
#include "tests/support/netns.h"
#include "tests/windows/screen.h"
#include "tests/windows/tavrelwindow.h"
#include "tests/windows/wineprefix.h"
#include "tests/windows/xserver.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

// The Windows build end to end: installed with its setup program into a new
// Wine prefix, started from its install folder under an X server of the
// test's own, worked with the pointer and the keyboard and read from the
// screen, in the test's network namespaces:
//
//   dns0   10.53.0.1  --- dnsmasq 10.53.0.2 (tavrel.test, reverse names)
//   svc77..79 10.7x.0.1 --- nginx with the address service (nginxservice.h)
//   lan0   10.80.0.1  --- router 10.80.0.2, masquerading to 203.0.113.1
//                          --- coturn 203.0.113.2 (STUN); the default route
//   tvN    10.7.0.1   --- 10.7.0.2, a peer whose kernel answers pings
//
// Wine resolves names through the Linux resolver, so the namespace's hosts
// file and resolv.conf count for the program as for Linux programs.

using Control = TTavrelWindow::Control;
Q_DECLARE_METATYPE(Control)

namespace {

const QString SetupVariable = QStringLiteral("TAVREL_WINDOWS_SETUP");
const QString InstallDir = QStringLiteral("C:\\Program Files\\Tavrel");
const QString Program = InstallDir + QStringLiteral("\\tavrel.exe");
const QString Uninstaller = InstallDir + QStringLiteral("\\uninstall.exe");
const QString MainTitle = QStringLiteral("^Tavrel 1\\.4$");
// The application title, from the program file's name.
const QString AppTitle = QStringLiteral("^Tavrel$");
const QString RecorderDir = QStringLiteral("C:\\recorder");
const QString Outside = QStringLiteral("203.0.113.1");
// The address of the interface that carries the default route.
const QString DefaultRouteAddress = QStringLiteral("10.80.0.1");
// The first interface's, as initTestCase sets it.
const QString FirstMac = QStringLiteral("00:0c:29:3a:4b:5c");

const QByteArray Hosts = "127.0.0.1 localhost\n"
                         "10.50.0.9 named.hosts.test\n"
                         "10.77.0.2 ip.tavrel.test\n"
                         "10.78.0.2 svc.tavrel.test\n"
                         "203.0.113.2 stun.tavrel.test\n";

bool Prepare(QString *whyNot)
{
    const QString setup = qEnvironmentVariable(qPrintable(SetupVariable));
    if (setup.isEmpty()) {
        *whyNot = SetupVariable + QStringLiteral(" is not set (path of the Windows setup program)");
        return false;
    }
    if (!QFileInfo(setup).isFile()) {
        *whyNot = QStringLiteral("no setup program at %1").arg(setup);
        return false;
    }
    return netns::EnterPrivateNamespaces(whyNot);
}

// Waits for `condition`, checking it about every 200 ms; generous
// deadlines: Wine is slow to start on a loaded machine.
bool WaitUntil(const std::function<bool()> &condition, int timeoutMs = 30000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(200);
    }
    return true;
}

QStringList FilesUnder(const QString &dir)
{
    QStringList files;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next().mid(dir.size());
    files.sort();
    return files;
}

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size(),
             qPrintable(path));
}

// What the windows under Wine name Windows' own settings of the program.
// The characters of what the fields and the ping list show.
const QString AddressCharacters = QStringLiteral("0123456789.");
const QString MacCharacters = QStringLiteral("0123456789ABCDEF-");

// A line of the ping list with the blanks taken out, and the reader's usual
// mistakes in an answer's numbers put right ("l." for "1.", "Oms" for "0ms").
QString PingLine(QString line)
{
    line.remove(u' ');
    // Stray marks after the last letter (the list's edge read as "-").
    while (!line.isEmpty() && !line.back().isLetterOrNumber() && line.back() != u'.')
        line.chop(1);
    if (line.endsWith(QStringLiteral("ms"))) {
        for (qsizetype i = 0; i < line.size() - 2; ++i) {
            if (line[i] == u'O' || line[i] == u'o')
                line[i] = u'0';
            else if (line[i] == u'l' || line[i] == u'I' || line[i] == u'|' || line[i] == u'i')
                line[i] = u'1';
        }
    }
    return line;
}

QStringList PingLines(const TTavrelWindow &w)
{
    QStringList lines;
    // Only the letters a ping line has: "12.   3ms", "4. ...gescheitert".
    const QString letters = QStringLiteral("0123456789.msgechitr");
    for (const QString &line : w.Read(Control::mem_out, letters).split(u'\n', Qt::SkipEmptyParts)) {
        // An empty list reads as a few marks of its frame, not as lines.
        if (const QString read = PingLine(line); read.size() > 1)
            lines << read;
    }
    return lines;
}

QString SettingsFile(const TWinePrefix &prefix) { return prefix.AppData() + QStringLiteral("/Tavrel/tavrel.conf"); }

// A time zone (TZ value) in which it is `hour` o'clock now, the minutes as
// they are, and its hours east of UTC.
struct TZoneAtHour {
    QString Tz;
    int EastHours = 0;
};
TZoneAtHour ZoneAtHour(int hour)
{
    int east = (hour - QDateTime::currentDateTimeUtc().time().hour() + 24) % 24;
    if (east > 12)
        east -= 24;
    // POSIX counts the hours west of UTC.
    return {QStringLiteral("TVR%1%2").arg(east > 0 ? QLatin1Char('-') : QLatin1Char('+')).arg(std::abs(east)), east};
}

// The time as a new prefix's English regional format writes it: "h:mm:ss AP".
QString EnglishTime(QTime time)
{
    const int hour = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(hour)
        .arg(time.toString(QStringLiteral("mm:ss")), time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

} // namespace

class TestWindowsE2e : public QObject
{
    Q_OBJECT

    std::unique_ptr<netns::Peer> FDns;
    std::unique_ptr<netns::Peer> FNginx;
    std::unique_ptr<netns::Peer> FRouter;
    std::unique_ptr<netns::Peer> FStunServer;
    std::unique_ptr<pingnet::Net> FPingNet;
    std::unique_ptr<TXServer> FX;
    std::unique_ptr<TScreen> FScreen;
    std::unique_ptr<TWinePrefix> FRoot;
    std::unique_ptr<TWinePrefix> FUser;
    QStringList FBeforeInstall;
    std::unique_ptr<QProcess> FProgram;
    int FZoneEastHours = 0; // of the program last started
    int FShots = 0;

    // Keeps a picture of the screen for a person to look at.
    void Save(const QString &what)
    {
        const QString dir = QStringLiteral(SCREENS_DIR);
        QDir().mkpath(dir);
        QString function = QString::fromLatin1(QTest::currentTestFunction());
        if (QTest::currentDataTag())
            function += QLatin1Char('-') + QString::fromUtf8(QTest::currentDataTag()).replace(u' ', u'_');
        const QString name = QStringLiteral("%1/%2-%3-%4.png")
                                 .arg(dir, function)
                                 .arg(++FShots, 2, 10, QLatin1Char('0'))
                                 .arg(what);
        FScreen->Grab().save(name);
    }

    static bool Install(const TWinePrefix &prefix, QString *whyNot)
    {
        const QString setup = QFileInfo(qEnvironmentVariable(qPrintable(SetupVariable))).absoluteFilePath();
        QByteArray output;
        // The installer takes a Unix path too: Wine maps it through drive Z:.
        const int status = prefix.Run({setup, QStringLiteral("/S")}, 300000, &output);
        if (status != 0 || !QFile::exists(prefix.UnixPath(Program))) {
            *whyNot = QStringLiteral("'%1 /S' ended with %2 and installed no %3: %4")
                          .arg(setup)
                          .arg(status)
                          .arg(Program, QString::fromLocal8Bit(output));
            return false;
        }
        return true;
    }

    // Starts the installed program in `prefix` from its install folder and
    // waits until its window is drawn. Its local time is `hour` o'clock: by
    // default ten in the morning, where the clock of a new prefix (English,
    // 12-hour) shows its longest times for three hours ("10:mm:ss AM" to
    // "12:mm:ss PM"), whatever hour the suite runs at. `extra` adds to the
    // prefix's environment.
    std::optional<TTavrelWindow> Start(const TWinePrefix &prefix, const QProcessEnvironment &extra = {},
                                       int hour = 10)
    {
        const TZoneAtHour zone = ZoneAtHour(hour);
        FZoneEastHours = zone.EastHours;
        QProcessEnvironment env = extra;
        env.insert(QStringLiteral("TZ"), zone.Tz);
        FProgram = prefix.Start({Program}, prefix.UnixPath(InstallDir), env);
        const unsigned long id = FScreen->FindWindow(MainTitle, 90000);
        if (id == 0) {
            QTest::qFail(qPrintable(QStringLiteral("no window titled 'Tavrel 1.4' came up; the program said: %1")
                                        .arg(QString::fromLocal8Bit(FProgram->readAll()))),
                         __FILE__, __LINE__);
            return std::nullopt;
        }
        // Drawn: the status bar's clock shows a time. The frame is read
        // again each time: the program centres its window once more after
        // showing it, and the first look may catch it before that move.
        std::optional<TTavrelWindow> window;
        const bool drawn = WaitUntil([&] {
            window.emplace(*FScreen, id);
            return Time().match(window->Read(Control::StatusPanel1, ClockLetters)).hasMatch();
        }, 60000);
        Save(QStringLiteral("started"));
        if (!drawn) {
            QTest::qFail("the window never showed a time in its status bar", __FILE__, __LINE__);
            return std::nullopt;
        }
        return window;
    }

    static inline const QString ClockLetters = QStringLiteral("0123456789:APM ");
    // In the prefix's regional format: a new one's is English ("10:08:22 AM").
    // The hour's first digit sits at the panel's edge and may be read
    // wrongly or not at all: minutes, seconds and the designator after them
    // tell that a whole time shows.
    static QRegularExpression Time()
    {
        return QRegularExpression(QStringLiteral("\\d\\d:\\d\\d ?[AP]M$"));
    }

    // The program's local time now.
    QTime ProgramTime() const
    {
        return QDateTime::currentDateTimeUtc().addSecs(FZoneEastHours * 3600).time();
    }

    // The field's text after clicking `button`, once it is there.
    QString ResultOf(const TTavrelWindow &w, Control button, Control field, const QString &expected,
                     const QString &only = {})
    {
        w.Click(button);
        QString shown;
        WaitUntil([&] { return (shown = w.Read(field, only)) == expected; }, 30000);
        Save(QStringLiteral("result"));
        return shown;
    }

    // Pings the ping peer until the list shows two lines, then stops.
    QStringList PingTwice(const TTavrelWindow &w)
    {
        w.Fill(Control::edt_hostname, QString::fromLatin1(pingnet::PeerAddress));
        w.Click(Control::xping);
        QStringList lines;
        const bool two = WaitUntil(
            [&] {
                lines = PingLines(w);
                return lines.size() >= 2;
            },
            60000);
        w.Click(Control::xpingstop);
        Save(QStringLiteral("stopped"));
        if (!two)
            QTest::qFail(qPrintable(QStringLiteral("no two ping lines: %1").arg(lines.join(QLatin1Char('|')))),
                         __FILE__, __LINE__);
        return lines;
    }

    // A message box of the program: its text, read from the screen.
    QString MessageBoxText()
    {
        const unsigned long box = FScreen->FindWindow(AppTitle, 30000);
        if (box == 0)
            return {};
        Save(QStringLiteral("box"));
        return TScreen::Read(FScreen->Grab(), FScreen->Geometry(box), false, 3);
    }

    bool StartRouter()
    {
        FRouter = std::make_unique<netns::Peer>();
        FStunServer = std::make_unique<netns::Peer>();
        return FRouter->Link(QStringLiteral("lan0"), QStringLiteral("10.80.0.1/24"), QStringLiteral("lan1"),
                             QStringLiteral("10.80.0.2/24")) &&
               netns::MustRun(QStringLiteral("ip route add default via 10.80.0.2")) &&
               FRouter->MustRun(QStringLiteral("ip link add wan0 type veth peer name wan1 netns %1 && "
                                               "ip addr add 203.0.113.1/24 dev wan0 && ip link set wan0 up && "
                                               "sysctl -qw net.ipv4.ip_forward=1 && "
                                               "nft add table ip nat && "
                                               "nft add chain ip nat post \"{ type nat hook postrouting priority 100; }\" && "
                                               "nft add rule ip nat post oifname wan0 masquerade")
                                    .arg(FStunServer->Pid())) &&
               FStunServer->MustRun(QStringLiteral("ip addr add 203.0.113.2/24 dev wan1 && ip link set wan1 up"));
    }

    bool StartCoturn()
    {
        const QString dir = netns::ScratchDir();
        if (FStunServer->Spawn({QStringLiteral("turnserver"), QStringLiteral("-n"), QStringLiteral("--stun-only"),
                                QStringLiteral("--no-cli"), QStringLiteral("--no-tls"), QStringLiteral("--no-dtls"),
                                QStringLiteral("--no-tcp"), QStringLiteral("--listening-ip"),
                                QStringLiteral("203.0.113.2"), QStringLiteral("--listening-port"),
                                QStringLiteral("3478"), QStringLiteral("--pidfile"), dir + QStringLiteral("/turn.pid"),
                                QStringLiteral("--log-file"), dir + QStringLiteral("/turn.log"),
                                QStringLiteral("--simple-log")}) <= 0)
            return false;
        return WaitUntil([this] {
            return FStunServer->Run(QStringLiteral("ss -ulnH src 203.0.113.2:3478 | grep -q .")) == 0;
        });
    }

private slots:
    void initTestCase()
    {
        FDns = testdns::StartServer();
        QVERIFY2(FDns, "dnsmasq did not start");
        netns::UseDnsServer(QString::fromLatin1(testdns::ServerAddress));
        FNginx = nginxservice::Start();
        QVERIFY(FNginx);
        QVERIFY(StartRouter());
        QVERIFY2(StartCoturn(), "coturn did not start listening");
        FPingNet = std::make_unique<pingnet::Net>();
        QVERIFY(FPingNet->Ok);
        // Hardware addresses of the kind virtual machines have, one per
        // interface, in index order.
        int made = 0;
        for (const QNetworkInterface &link : QNetworkInterface::allInterfaces()) {
            if (link.type() == QNetworkInterface::Loopback)
                continue;
            const QString mac = QStringLiteral("00:0c:29:3a:4b:%1").arg(0x5c + made++, 2, 16, QLatin1Char('0'));
            QVERIFY(netns::MustRun(QStringLiteral("ip link set %1 address %2").arg(link.name(), mac)));
        }
        netns::SetHosts(Hosts);

        FX = std::make_unique<TXServer>(1024, 768);
        QVERIFY2(FX->Running(), "Xvfb did not start");
        FScreen = std::make_unique<TScreen>(FX->Display());

        QString whyNot;
        FRoot = std::make_unique<TWinePrefix>(netns::ScratchDir() + QStringLiteral("/wine-root"), FX->Display());
        QVERIFY2(FRoot->Create(&whyNot), qPrintable(whyNot));
        FRoot->StopServer(); // the registry on disk, for the uninstall check
        FBeforeInstall = FilesUnder(FRoot->Dir());
        QVERIFY2(Install(*FRoot, &whyNot), qPrintable(whyNot));

        // An ordinary user: Wine then has no raw socket to give.
        FUser = std::make_unique<TWinePrefix>(netns::ScratchDir() + QStringLiteral("/wine-user"), FX->Display(),
                                              QStringLiteral("nobody"));
        QVERIFY2(FUser->Create(&whyNot), qPrintable(whyNot));
        QVERIFY2(Install(*FUser, &whyNot), qPrintable(whyNot));
    }

    void init()
    {
        netns::SetHosts(Hosts);
        for (const TWinePrefix *prefix : {FRoot.get(), FUser.get()})
            QFile::remove(SettingsFile(*prefix));
        FShots = 0;
    }

    void cleanup()
    {
        if (FProgram && FProgram->state() != QProcess::NotRunning) {
            FProgram->kill();
            FProgram->waitForFinished(30000);
        }
        FProgram.reset();
        // Whatever a function took away, the next one has again.
        netns::Run(QStringLiteral("ip route replace default via 10.80.0.2"));
    }

    void cleanupTestCase()
    {
        FUser.reset();
        FRoot.reset();
        FScreen.reset();
        FX.reset();
    }

    // The window as the Linux build shows it: title, client size at 96
    // dots per inch, centred, the six groups.
    void windowShowsItsGroups()
    {
        const auto w = Start(*FRoot);
        QVERIFY(w);
        QCOMPARE(FScreen->Title(w->Id()), QStringLiteral("Tavrel 1.4"));
        QCOMPARE(w->Frame().width(), TTavrelWindow::ClientWidth);
        const int menuBar = w->Frame().height() - TTavrelWindow::ClientHeight;
        QVERIFY2(menuBar >= 15 && menuBar <= 30, qPrintable(QStringLiteral("menu bar %1 px").arg(menuBar)));
        QVERIFY2(qAbs(w->Frame().center().x() - 512) <= 2, qPrintable(QStringLiteral("left %1").arg(w->Frame().x())));

        const QImage screen = FScreen->Grab();
        const struct {
            const char *caption;
            QRect group;
        } groups[] = {
            {"IP to Host", QRect(11, 9, 185, 73)},
            {"Host to IP", QRect(11, 89, 185, 73)},
            {"Lokale IP", QRect(11, 177, 185, 73)},
            {"Mac-Adresse", QRect(11, 265, 185, 73)},
            {"IP Adresse hinter router/proxy", QRect(203, 9, 185, 73)},
            {"Ping", QRect(203, 89, 185, 249)},
        };
        for (const auto &group : groups) {
            // The caption stands at the top of the box, over the frame's top
            // line, whose ends may be read as dashes.
            const QRect strip = w->Map(QRect(group.group.x() + 3, group.group.y() - 2, group.group.width() - 6, 20));
            QString read = TScreen::Read(screen, strip, true).replace(u'|', u'I');
            read.remove(QRegularExpression(QStringLiteral("^[-~_|\\x{2014}\\x{201c} ]+|[-~_|\\x{2014} ]+$")));
            QCOMPARE(read, QString::fromUtf8(group.caption));
        }
        QCOMPARE(w->Read(Control::StatusPanel0), QStringLiteral("Online"));
        // Panel 2 stays empty: one colour inside its border.
        const QImage panel = FScreen->Grab().copy(w->Where(Control::StatusPanel2).adjusted(4, 4, -4, -4));
        QVERIFY(!panel.isNull());
        for (int y = 0; y < panel.height(); ++y)
            for (int x = 0; x < panel.width(); ++x)
                QCOMPARE(panel.pixel(x, y), panel.pixel(0, 0));
    }

    void localAddress()
    {
        const auto w = Start(*FRoot);
        QVERIFY(w);
        QCOMPARE(ResultOf(*w, Control::lxButton3, Control::Edit1, DefaultRouteAddress, AddressCharacters),
                 DefaultRouteAddress);
    }

    void names_data()
    {
        QTest::addColumn<Control>("field");
        QTest::addColumn<Control>("button");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown"); // empty: an error box instead

        QTest::newRow("name from DNS") << Control::editHost << Control::lxButton2 << "dns.tavrel.test"
                                       << "10.60.0.5";
        QTest::newRow("name from the hosts file") << Control::editHost << Control::lxButton2 << "named.hosts.test"
                                                  << "10.50.0.9";
        QTest::newRow("unknown name") << Control::editHost << Control::lxButton2 << "nowhere.tavrel.test"
                                      << QString();
        QTest::newRow("address from DNS") << Control::editIP << Control::lxButton1 << "10.60.0.5"
                                          << "dns.tavrel.test";
        QTest::newRow("address from the hosts file") << Control::editIP << Control::lxButton1 << "10.50.0.9"
                                                     << "named.hosts.test";
    }
    void names()
    {
        QFETCH(Control, field);
        QFETCH(Control, button);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        const auto w = Start(*FRoot);
        QVERIFY(w);
        w->Fill(field, typed);
        QVERIFY(WaitUntil([&] { return w->Read(field) == typed; }));
        if (!shown.isEmpty()) {
            QCOMPARE(ResultOf(*w, button, field, shown), shown);
            return;
        }
        // The resolver's failure, as Windows Sockets numbers it.
        w->Click(button);
        const QString box = MessageBoxText();
        QVERIFY2(box.contains(QStringLiteral("11001")) && box.contains(QStringLiteral("Host not found")),
                 qPrintable(box));
        QCOMPARE(w->Read(field), typed);
    }

    // What Wine's NetBIOS gives for the first LANA: the hardware address of
    // the first interface in index order, written the Windows way.
    void macAddress()
    {
        const auto w = Start(*FRoot);
        QVERIFY(w);
        const QString expected = FirstMac.toUpper().replace(QLatin1Char(':'), QLatin1Char('-'));
        QCOMPARE(ResultOf(*w, Control::lxButton4, Control::iphinter, expected, MacCharacters), expected);
    }

    // As root Wine hands out a real raw ICMP socket: one numbered line per
    // answer, and the tallies in the list's tooltip.
    void pingRawSocket()
    {
        const auto w = Start(*FRoot);
        QVERIFY(w);
        w->Fill(Control::edt_hostname, QString::fromLatin1(pingnet::PeerAddress));
        w->Click(Control::xping);
        // An answer's line, not a failure's; OCR sometimes drops the round
        // trip's one small digit, which the tallies below check anyway.
        const QRegularExpression answer(QStringLiteral("^\\d*ms$"));
        QStringList lines;
        QVERIFY2(WaitUntil(
                     [&] {
                         lines = PingLines(*w);
                         return lines.size() >= 3;
                     },
                     60000),
                 qPrintable(lines.join(QLatin1Char('|'))));
        w->Click(Control::xpingstop);
        Save(QStringLiteral("stopped"));
        for (int i = 0; i < 3; ++i) {
            const QString number = QStringLiteral("%1.").arg(i + 1);
            QVERIFY2(lines[i].startsWith(number) && answer.match(lines[i].mid(number.size())).hasMatch(),
                     qPrintable(lines[i]));
        }
        // The tallies: hovering the list shows them.
        FScreen->MoveTo(w->Where(Control::mem_out).center());
        QString tip;
        const QRect around(w->Where(Control::mem_out).center() - QPoint(150, 60), QSize(420, 140));
        QVERIFY2(WaitUntil(
                     [&] {
                         tip = TScreen::Read(FScreen->Grab(), around, false, 3);
                         return tip.contains(QStringLiteral("gesendet"));
                     },
                     20000),
                 qPrintable(tip));
        Save(QStringLiteral("tallies"));
        const QRegularExpression tallies(QStringLiteral("(\\d+) gesendet, (\\d+) empfangen, 0 % Verlust"));
        const QRegularExpressionMatch m = tallies.match(tip);
        QVERIFY2(m.hasMatch(), qPrintable(tip));
        QCOMPARE(m.captured(1), m.captured(2));
        QVERIFY2(tip.contains(QStringLiteral("Antwortzeit")), qPrintable(tip));
    }

    // An ordinary user with ping sockets closed: Wine refuses the raw socket
    // (10013), the program falls back to ICMP.DLL, whose IcmpSendEcho fails
    // too, so each tick lists a failure line.
    void pingEchoFunctionsRefused()
    {
        QVERIFY(netns::MustRun(QStringLiteral("sysctl -qw net.ipv4.ping_group_range='1 0'")));
        const auto w = Start(*FUser);
        QVERIFY(w);
        const QStringList lines = PingTwice(*w);
        if (QTest::currentTestFailed())
            return;
        // "1. ...gescheitert" without its blank.
        QCOMPARE(lines[0], QStringLiteral("1....gescheitert"));
        QCOMPARE(lines[1], QStringLiteral("2....gescheitert"));
    }

    // Windows' own DLLs come from the system folder, not from the program's:
    // an ICMP.DLL of the test's own beside the installed program, one that
    // leaves a mark when loaded, is never loaded, and the ping goes through
    // the system's echo functions (under Wine they fail as the ordinary user
    // has no ping sockets, see above; without entry points, the planted one
    // would leave the ping no echo functions at all). Wine takes its
    // built-in ICMP.DLL wherever a file of that name lies; "icmp=n,b" makes
    // it load the file it finds first, as Windows does.
    void plantedIcmpDllNotLoaded()
    {
        if (QByteArray(PLANTED_ICMP_DLL).isEmpty())
            QSKIP("the planted DLL needs x86_64-w64-mingw32-gcc-posix, not found when this was built");
        QVERIFY(netns::MustRun(QStringLiteral("sysctl -qw net.ipv4.ping_group_range='1 0'")));
        const QString planted = FUser->UnixPath(InstallDir + QStringLiteral("\\ICMP.DLL"));
        const QString mark = FUser->UnixPath(InstallDir + QStringLiteral("\\planted-dll-loaded"));
        const auto removePlanted = qScopeGuard([&] {
            QFile::remove(planted);
            QFile::remove(mark);
        });
        QFile::remove(planted);
        QFile::remove(mark);
        QVERIFY(QFile::copy(QStringLiteral(PLANTED_ICMP_DLL), planted));

        QProcessEnvironment nativeFirst;
        nativeFirst.insert(QStringLiteral("WINEDLLOVERRIDES"),
                           TWinePrefix::DllOverrides + QStringLiteral(";icmp=n,b"));
        const auto w = Start(*FUser, nativeFirst);
        QVERIFY(w);
        const QStringList lines = PingTwice(*w);
        QVERIFY2(!QFile::exists(mark), "the ICMP.DLL beside tavrel.exe was loaded");
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(lines[0], QStringLiteral("1....gescheitert"));
        QCOMPARE(lines[1], QStringLiteral("2....gescheitert"));
    }

    void publicAddress_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("shown");
        // The service answers with the address the request came from, which
        // tells which way it went.
        QTest::newRow("service host by name") << QByteArray("ServiceHost=svc.tavrel.test") << "10.78.0.1";
        QTest::newRow("service host with a port") << QByteArray("ServiceHost=10.79.0.2:8080") << "10.79.0.1";
        QTest::newRow("STUN behind the router") << QByteArray("StunServers=stun.tavrel.test") << Outside;
    }
    void publicAddress()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QString, shown);
        WriteAll(SettingsFile(*FRoot), "[General]\r\n" + settings + "\r\n");
        const auto w = Start(*FRoot);
        QVERIFY(w);
        QCOMPARE(ResultOf(*w, Control::lxButton6, Control::Edit10, shown, AddressCharacters), shown);
    }

    // The link in the about box starts what the registry names for HTML
    // files, with the home page address as its one argument.
    void homePageLink()
    {
        if (QByteArray(OPEN_RECORDER).isEmpty())
            QSKIP("the browser stand-in needs x86_64-w64-mingw32-gcc-posix, not found when this was built");
        const QString recorder = RecorderDir + QStringLiteral("\\openrecorder.exe");
        const QString calls = FRoot->UnixPath(RecorderDir + QStringLiteral("\\calls.txt"));
        QDir().mkpath(FRoot->UnixPath(RecorderDir));
        QFile::remove(FRoot->UnixPath(recorder));
        QVERIFY(QFile::copy(QStringLiteral(OPEN_RECORDER), FRoot->UnixPath(recorder)));
        QFile::remove(calls);
        QVERIFY(FRoot->ImportRegistry("Windows Registry Editor Version 5.00\r\n\r\n"
                                      "[HKEY_CLASSES_ROOT\\htmlfile\\shell\\open\\command]\r\n"
                                      "@=\"\\\"C:\\\\recorder\\\\openrecorder.exe\\\" -new-window \\\"%1\\\"\"\r\n"));

        const auto w = Start(*FRoot);
        QVERIFY(w);
        QVERIFY2(w->ClickMenu(QStringLiteral("Info")), "no menu command 'Info' on the screen");
        const unsigned long box = FScreen->FindWindow(QStringLiteral("^Info$"), 30000);
        QVERIFY2(box != 0, "the about box did not come up");
        QTest::qWait(500);
        Save(QStringLiteral("about"));
        const QRect frame = FScreen->Geometry(box);
        // The link's first letters: left 8, top 207 in the box.
        FScreen->Click(frame.topLeft() + QPoint(int(20 * w->Scale()), int(213 * w->Scale())));
        QByteArray recorded;
        QVERIFY2(WaitUntil([&] { return (recorded = ReadAll(calls)).endsWith('\n'); }), "the browser was not started");
        const QList<QByteArray> arguments = recorded.trimmed().split('\t');
        QCOMPARE(arguments.size(), 1);
        QVERIFY2(arguments[0].startsWith("http://") || arguments[0].startsWith("https://"), arguments[0].constData());
    }

    // The connection state follows the default route.
    void offlineAndBack()
    {
        const auto w = Start(*FRoot);
        QVERIFY(w);
        QVERIFY(WaitUntil([&] { return w->Read(Control::StatusPanel0) == QStringLiteral("Online"); }));
        // Wine's WinInet counts any route through a gateway as a connection,
        // not just the default route: the ping peer's goes too.
        QVERIFY(netns::MustRun(QStringLiteral("ip route del default")));
        netns::Run(QStringLiteral("ip route del 10.8.0.0/16"));
        const bool offline = WaitUntil([&] { return w->Read(Control::StatusPanel0) == QStringLiteral("Offline"); });
        Save(QStringLiteral("offline"));
        QVERIFY2(offline, qPrintable(w->Read(Control::StatusPanel0)));
        QVERIFY(netns::MustRun(QStringLiteral("ip route add default via 10.80.0.2")));
        const bool online = WaitUntil([&] { return w->Read(Control::StatusPanel0) == QStringLiteral("Online"); });
        Save(QStringLiteral("online"));
        QVERIFY2(online, qPrintable(w->Read(Control::StatusPanel0)));
    }

    void clockMoves()
    {
        const auto w = Start(*FRoot);
        QVERIFY(w);
        const QString first = w->Read(Control::StatusPanel1, ClockLetters);
        QVERIFY2(Time().match(first).hasMatch(), qPrintable(first));
        QString later;
        QVERIFY2(WaitUntil([&] {
                     later = w->Read(Control::StatusPanel1, ClockLetters);
                     return Time().match(later).hasMatch() && later != first;
                 }),
                 qPrintable(later));
    }

    // The whole time shows, designator included, at the hours with the
    // longest texts, morning and evening.
    void clockShowsTheWholeTime_data()
    {
        QTest::addColumn<int>("hour");
        QTest::newRow("10 AM") << 10;
        QTest::newRow("12 PM") << 12;
        QTest::newRow("11 PM") << 23;
    }
    void clockShowsTheWholeTime()
    {
        QFETCH(int, hour);
        const auto w = Start(*FRoot, {}, hour);
        QVERIFY(w);
        // The panel shows one of the seconds around the reading.
        QString shown;
        QStringList expected;
        const bool whole = WaitUntil([&] {
            const QTime before = ProgramTime();
            shown = w->Read(Control::StatusPanel1, ClockLetters).trimmed();
            const int took = (before.secsTo(ProgramTime()) + 86400) % 86400;
            expected.clear();
            for (int s = -1; s <= std::min(took, 10) + 1; ++s)
                expected << EnglishTime(before.addSecs(s));
            return expected.contains(shown);
        }, 20000);
        Save(QStringLiteral("clock"));
        QVERIFY2(whole, qPrintable(QStringLiteral("read '%1', expected one of %2").arg(shown, expected.join(QStringLiteral(", ")))));
    }

    void beendenEndsTheProgram()
    {
        const auto w = Start(*FRoot);
        QVERIFY(w);
        QVERIFY2(w->ClickMenu(QStringLiteral("Beenden")), "no menu command 'Beenden' on the screen");
        QVERIFY(FProgram->waitForFinished(30000));
        QCOMPARE(FProgram->exitStatus(), QProcess::NormalExit);
        QCOMPARE(FProgram->exitCode(), 0);
        QVERIFY(FScreen->Windows(MainTitle).isEmpty());
    }

    // Uninstalled silently, nothing of the program is left in the prefix:
    // no file, no registry entry. Installed again afterwards, for the
    // functions that run after this one.
    void uninstallLeavesNothing()
    {
        const QString folder = FRoot->UnixPath(InstallDir);
        // The test's own files are not the program's.
        QDir(FRoot->UnixPath(RecorderDir)).removeRecursively();
        QFile::remove(SettingsFile(*FRoot));
        QDir().rmdir(QFileInfo(SettingsFile(*FRoot)).path());
        FRoot->Run({Uninstaller, QStringLiteral("/S")}, 120000);
        // The uninstaller goes on from a copy of itself in the temporary folder.
        QVERIFY2(WaitUntil([&] { return !QFileInfo::exists(folder); }, 60000),
                 qPrintable(FilesUnder(folder).join(QLatin1Char(' '))));
        FRoot->StopServer();
        QStringList left = FilesUnder(FRoot->Dir());
        for (const QString &before : FBeforeInstall)
            left.removeAll(before);
        // Wine's own keeping: its registry files and temporary files.
        left.removeIf([](const QString &path) {
            return path.startsWith(QStringLiteral("/drive_c/windows/temp")) ||
                   (path.startsWith(QStringLiteral("/drive_c/users/")) && path.contains(QStringLiteral("/Temp")));
        });
        QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char('\n'))));
        for (const char *registry : {"system.reg", "user.reg"}) {
            QStringList mentions;
            for (const QByteArray &line : ReadAll(FRoot->Dir() + QLatin1Char('/') + QLatin1String(registry)).split('\n'))
                // The namespace's host name is no trace of the program.
                if (line.toLower().contains("tavrel") && !line.toLower().contains("tavrel-test"))
                    mentions << QString::fromUtf8(line);
            QVERIFY2(mentions.isEmpty(), qPrintable(QLatin1String(registry) + QStringLiteral(": ") + mentions.join(u'\n')));
        }
        QString whyNot;
        QVERIFY2(Install(*FRoot, &whyNot), qPrintable(whyNot));
    }
};

TAVREL_PREPARED_TEST_MAIN(TestWindowsE2e, Prepare, QCoreApplication)
#include "tst_windows_e2e.moc"
