#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <cstdio>

// On a real X server the program's window sends its pictures on the X
// connection and shares no memory with the server, where a plain Qt window on
// the same server does share it (which shows that the check can see it).
namespace {

const char PlainWindowArgument[] = "--plain-window";

// The child started with PlainWindowArgument: a plain Qt window on the X
// server, announcing on standard output once its first frame is sent.
class PlainWindow : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        // Queued: once this paint is over and its frame flushed.
        QMetaObject::invokeMethod(
            this,
            [] {
                std::puts("painted");
                std::fflush(stdout);
            },
            Qt::QueuedConnection);
    }
};

// Whether the process maps a segment of memory shared with the X server.
bool SharesMemoryWithServer(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    const QByteArray all = maps.readAll();
    return all.contains("/memfd:xorg") || all.contains("/SYSV");
}

// Wake-ups of the process's main thread so far.
int MainThreadSwitches(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("voluntary_ctxt_switches:"))
            return line.mid(line.indexOf(':') + 1).trimmed().toInt();
    }
    return 0;
}

} // namespace

class TestWindowPictures : public QObject
{
    Q_OBJECT
    QProcess FServer;
    QTemporaryDir FRuntime;
    QProcessEnvironment FEnvironment = QProcessEnvironment::systemEnvironment();

    void Start(QProcess &process, const QString &program, const QStringList &arguments)
    {
        process.setProcessEnvironment(FEnvironment);
        process.start(program, arguments);
        QVERIFY(process.waitForStarted());
    }
    // What went wrong, from the child's side.
    static QByteArray Why(QProcess &process)
    {
        return "state " + QByteArray::number(process.state()) + ", exit code " +
               QByteArray::number(process.exitCode()) + ", errors: " + process.readAllStandardError();
    }
    static void Stop(QProcess &process)
    {
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished();
    }

private slots:
    void initTestCase()
    {
        // Xvfb writes its display number once it takes connections.
        FServer.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                               QStringLiteral("-screen"), QStringLiteral("0"),
                                               QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                                               QStringLiteral("tcp")});
        QVERIFY(FServer.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(FServer.canReadLine(), 15000);
        const QString display = QString::fromLatin1(FServer.readLine().trimmed());
        FEnvironment.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + display);
        FEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        FEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), FRuntime.path());
        FEnvironment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
        FEnvironment.remove(QStringLiteral("QT_XCB_NO_MITSHM"));
        // In sanitizer builds: libxkbcommon-x11, outside our code, reads a
        // keymap name with strndup past its end when a real X server hands
        // it over; the strict string check would stop every X client here.
        QString sanitizer = FEnvironment.value(QStringLiteral("ASAN_OPTIONS"));
        if (!sanitizer.isEmpty())
            FEnvironment.insert(QStringLiteral("ASAN_OPTIONS"),
                                sanitizer.replace(QStringLiteral("strict_string_checks=1"),
                                                  QStringLiteral("strict_string_checks=0")));
    }
    void cleanupTestCase() { Stop(FServer); }

    void plainQtWindowSharesMemory()
    {
        QProcess window;
        Start(window, QCoreApplication::applicationFilePath(), {QString::fromLatin1(PlainWindowArgument)});
        QTRY_VERIFY2_WITH_TIMEOUT(window.canReadLine(), Why(window).constData(), 60000);
        QTRY_VERIFY(SharesMemoryWithServer(window.processId()));
        Stop(window);
    }

    void programWindowSharesNone()
    {
        QProcess program;
        Start(program, QStringLiteral(TAVREL_PROGRAM), {});
        // The status bar's timers start with the window and tick every 10 ms;
        // after a second of ticks its first frames were long sent, and the
        // clock has been drawn anew at least once.
        QTRY_VERIFY2_WITH_TIMEOUT(MainThreadSwitches(program.processId()) > 150, Why(program).constData(),
                                  60000);
        QTest::qWait(1100);
        QCOMPARE(program.state(), QProcess::Running);
        QVERIFY(!SharesMemoryWithServer(program.processId()));
        Stop(program);
    }
};

// With PlainWindowArgument this process is the plain window instead.
int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], PlainWindowArgument) == 0) {
        QApplication app(argc, argv);
        PlainWindow window;
        window.resize(300, 200);
        window.show();
        return QApplication::exec();
    }
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        std::puts("SKIP: no Xvfb here to run a window on");
        return 77;
    }
    QCoreApplication app(argc, argv);
    TestWindowPictures test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowpictures.moc"
