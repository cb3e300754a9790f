#include "app/groupbox.h"
#include "app/lxbutton.h"
#include "app/startup.h"
#include "app/statusbar.h"
#include "app/Unit1.h"
#include "app/Unit2.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <functional>

// The program on a native Wayland session: a real compositor (weston, its
// headless back-end) in a private runtime folder, and the program on Qt's
// Wayland platform in a child process of this test. The child is the
// program itself (its start, message loop and end), with a checker that
// runs inside its message loop once the window is up, works the window as
// a user would and closes it; it reports each check on standard output.
namespace {

const char ProgramArgument[] = "--program";
const char WestonSocket[] = "tavrel-test";

// ---- The child ----

void Report(const char *check, bool ok, const QString &detail = {})
{
    std::printf("%s %s%s%s\n", ok ? "OK" : "FAIL", check, detail.isEmpty() ? "" : ": ",
                qPrintable(detail));
    std::fflush(stdout);
}

// Runs `whileShown` once a modal window is up, from inside its own loop.
void WhenModalShown(const std::function<void(QWidget *)> &whileShown)
{
    QTimer::singleShot(0, [whileShown] {
        QWidget *modal = nullptr;
        (void)QTest::qWaitFor([&] { return (modal = QApplication::activeModalWidget()) != nullptr; }, 10000);
        whileShown(modal);
    });
}

// On its way out, Qt's Wayland platform ends EGL (eglTerminate), and
// Mesa's EGL then unloads its driver (libEGL_mesa, the DRI driver of the
// machine's graphics: swrast_dri.so without a GPU, another with one)
// before the process ends. The leak check at the process's end then no
// longer scans those libraries' globals and cannot name their code: what
// they still point to is reported as leaked by "<unknown module>", and a
// rule naming the library cannot match. Which libraries those are depends
// on the machine, so every library loaded by now (EGL and its driver
// among them) is made to stay until the process ends: the check then
// sees them as they are, and a leak in one of them carries its name.
void KeepLoadedLibrariesToTheEnd()
{
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *) {
            if (info->dlpi_name != nullptr && info->dlpi_name[0] == '/')
                (void)dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

void CheckTheWindow()
{
    if (Form1 == nullptr || !Form1->isVisible()) { // a loop ran before the program's own
        QTimer::singleShot(10, CheckTheWindow);
        return;
    }
    TForm1 &form = *Form1;
    Report("platform", QGuiApplication::platformName() == QLatin1String("wayland"),
           QGuiApplication::platformName());
    const bool exposed = QTest::qWaitForWindowExposed(&form, 20000);
    Report("window shown", exposed && form.isVisible());
    Report("client area", form.centralWidget()->size() == QSize(399, 364),
           QDebug::toString(form.centralWidget()->size()));
    // What the compositor gave the window is what it asked for.
    Report("window size", form.windowHandle()->geometry().size() == form.size() && form.size() == form.minimumSize(),
           QDebug::toString(form.windowHandle()->geometry().size()) + QStringLiteral(" for ") + QDebug::toString(form.size()));
    const QList<TGroupBox *> groups = form.centralWidget()->findChildren<TGroupBox *>();
    int shown = 0;
    for (const TGroupBox *group : groups)
        shown += group->isVisible() && !group->visibleRegion().isEmpty() ? 1 : 0;
    Report("six groups", groups.size() == 6 && shown == 6, QString::number(shown));

    // "Lokale IP": a click answers in its field.
    QTest::mouseClick(form.lxButton3, Qt::LeftButton);
    Report("local address", QTest::qWaitFor([&] { return !form.Edit1->text().isEmpty(); }, 10000), form.Edit1->text());

    // The clock goes on.
    const QString before = form.StatusBar1->PanelText(1);
    const bool moved = QTest::qWaitFor(
        [&] { const QString now = form.StatusBar1->PanelText(1); return !now.isEmpty() && now != before; }, 5000);
    Report("clock moves", moved, before + QStringLiteral(" -> ") + form.StatusBar1->PanelText(1));

    // A message display: the hint for an empty host field, closed with Enter.
    form.editHost->clear();
    bool messageShown = false;
    WhenModalShown([&](QWidget *box) {
        messageShown = qobject_cast<QMessageBox *>(box) != nullptr && QTest::qWaitForWindowExposed(box, 10000);
        QTest::keyClick(box, Qt::Key_Return);
    });
    QTest::mouseClick(form.lxButton2, Qt::LeftButton);
    Report("message display", messageShown && QApplication::activeModalWidget() == nullptr);

    // The about box, closed as its title bar's close button does.
    bool aboutShown = false;
    WhenModalShown([&](QWidget *box) {
        aboutShown = box == Form2 && QTest::qWaitForWindowExposed(box, 10000) && box->size() == QSize(202, 231);
        box->close();
    });
    form.Info1->trigger();
    Report("about box", aboutShown && !Form2->isVisible());

    KeepLoadedLibrariesToTheEnd();
    std::puts("closing");
    std::fflush(stdout);
    form.Beenden1->trigger();
}

// The checker starts with the application object and runs once the
// program's message loop does, with its window shown.
void ScheduleChecks() { QTimer::singleShot(0, [] { CheckTheWindow(); }); }

int RunCheckedProgram(int argc, char **argv)
{
    qAddPreRoutine(ScheduleChecks);
    return RunProgram(argc, argv, ProgramUnits());
}

// ---- The test ----

QString WaylandPlugin()
{
    return QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms/libqwayland-generic.so");
}

} // namespace

class TestWayland : public QObject
{
    Q_OBJECT
    QTemporaryDir FRuntime; // private: the compositor's socket lives here
    QProcess FWeston;
    QProcess FProgram;
    QStringList FReport;
    int FExitCode = -1;

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("weston")).isEmpty() || !QFileInfo::exists(WaylandPlugin()))
            QSKIP("no weston or no Qt Wayland platform (scripts/install-deps --tests installs them)");
        QVERIFY(FRuntime.isValid());
        QFile::setPermissions(FRuntime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), FRuntime.path());
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("DISPLAY"));
        FWeston.setProcessEnvironment(env);
        FWeston.setProcessChannelMode(QProcess::MergedChannels);
        FWeston.start(QStringLiteral("weston"),
                      {QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--socket=%1").arg(QLatin1String(WestonSocket)),
                       QStringLiteral("--width=1024"), QStringLiteral("--height=768"), QStringLiteral("--idle-time=0"),
                       QStringLiteral("--no-config")});
        QVERIFY(FWeston.waitForStarted());
        const QString socket = QDir(FRuntime.path()).filePath(QLatin1String(WestonSocket));
        QTRY_VERIFY2_WITH_TIMEOUT(QFileInfo::exists(socket), qPrintable(QString::fromLocal8Bit(FWeston.readAll())), 20000);

        // The program, with nothing but the compositor to show its window on.
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), QLatin1String(WestonSocket));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
        FProgram.setProcessEnvironment(env);
        FProgram.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FProgram.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(ProgramArgument)});
        QVERIFY(FProgram.waitForStarted());
        const bool ended = FProgram.waitForFinished(120000);
        FReport = QString::fromLocal8Bit(FProgram.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (!ended)
            FProgram.kill();
        qInfo().noquote() << FReport.join(QLatin1Char('\n'));
        QVERIFY2(ended, "the program did not end");
        FExitCode = FProgram.exitStatus() == QProcess::NormalExit ? FProgram.exitCode() : -1;
    }
    void cleanupTestCase()
    {
        FWeston.terminate();
        if (!FWeston.waitForFinished(5000))
            FWeston.kill();
    }

    void checksInTheWindow_data()
    {
        QTest::addColumn<QString>("check");
        for (const char *check : {"platform", "window shown", "client area", "window size", "six groups",
                                  "local address", "clock moves", "message display", "about box"})
            QTest::newRow(check) << QString::fromLatin1(check);
    }
    void checksInTheWindow()
    {
        QFETCH(QString, check);
        const QString prefix = QStringLiteral("OK ") + check;
        bool passed = false;
        for (const QString &line : FReport)
            passed = passed || line == prefix || line.startsWith(prefix + QLatin1Char(':'));
        QVERIFY2(passed, qPrintable(FReport.join(QLatin1Char('\n'))));
    }

    void programEndsCleanlyWhenClosed()
    {
        QVERIFY(FReport.contains(QStringLiteral("closing")));
        QCOMPARE(FExitCode, 0);
    }
};

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], ProgramArgument) == 0)
        return RunCheckedProgram(argc, argv);
    QCoreApplication app(argc, argv);
    TestWayland tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_wayland.moc"
