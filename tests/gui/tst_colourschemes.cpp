#include "app/Application.h"
#include "app/linelist.h"
#include "app/messages.h"
#include "app/programlook.h"
#include "app/startup.h"
#include "app/statusbar.h"
#include "app/Unit1.h"
#include "app/Unit2.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QLibraryInfo>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QToolTip>
#include <qpa/qwindowsysteminterface.h>

#include <functional>
#include <vector>

// The program's windows on a real X server under the desktops' colour
// schemes: each scheme's run is a child process of this test (a platform
// theme is chosen when the application starts), which grabs the windows'
// pixels from the server and writes down the colours its widgets' palettes
// hold. Every scheme must give the pixels and colours of Qt's defaults.
namespace {

const char GrabArgument[] = "--grab";

// ---- The child: the program's windows under whatever theme it was given ----

QString Hex(const QColor &c) { return c.name(QColor::HexRgb).toUpper(); }

class Grabber
{
public:
    explicit Grabber(const QString &dir) : FDir(dir), FInfo(QDir(dir).filePath(QStringLiteral("info.txt")))
    {
        FInfo.open(QIODevice::WriteOnly | QIODevice::Text);
        FOut.setDevice(&FInfo);
    }

    // The window's pixels as the X server shows them.
    void Grab(QWidget *window, const QString &name)
    {
        (void)QTest::qWaitForWindowExposed(window);
        // Events from the X server after the map (a dialog's focus among
        // them) are not tied to anything to wait for; give them a moment.
        QTest::qWait(300);
        // Every paint asked for is done now and sent to the X server; the
        // grab's own round trip on the same connection comes after it, so
        // it reads those pixels however slow the machine is.
        QCoreApplication::sendPostedEvents();
        window->repaint();
        QCoreApplication::sendPostedEvents();
        // From the screen, as the user sees it (a tooltip's own window
        // cannot be read back on its own).
        const QRect area = window->geometry();
        window->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage().save(
            QDir(FDir).filePath(name + QStringLiteral(".png")));
    }

    void Colours(const QString &name, const QPalette &palette,
                 std::initializer_list<QPalette::ColorRole> roles)
    {
        static const char *const roleNames[] = {
            "WindowText", "Button", "Light", "Midlight", "Dark", "Mid", "Text", "BrightText",
            "ButtonText", "Base", "Window", "Shadow", "Highlight", "HighlightedText", "Link",
            "LinkVisited", "AlternateBase", "NoRole", "ToolTipBase", "ToolTipText", "PlaceholderText"};
        for (const QPalette::ColorRole role : roles)
            Line(name + QLatin1Char(' ') + QLatin1String(roleNames[role]) + QLatin1Char(' ') +
                 Hex(palette.color(QPalette::Active, role)));
    }

    void Line(const QString &line) { FOut << line << '\n'; FOut.flush(); }

private:
    QString FDir;
    QFile FInfo;
    QTextStream FOut;
};

// Runs `whileShown` once a modal window is up, from inside its own loop.
void WhenModalShown(const std::function<void(QWidget *)> &whileShown)
{
    QTimer::singleShot(0, [whileShown] {
        QWidget *modal = nullptr;
        for (int tries = 0; tries < 1000 && (modal = QApplication::activeModalWidget()) == nullptr; ++tries)
            QTest::qWait(10);
        if (modal != nullptr)
            whileShown(modal);
    });
}

int GrabChild(int argc, char **argv, const QString &dir)
{
    TApplication app(argc, argv);
    Grabber out(dir);
    // What the desktop's theme handed over, before the program's look.
    out.Line(QStringLiteral("theme Window ") + Hex(QApplication::palette().color(QPalette::Window)));
    out.Line(QStringLiteral("theme WindowText ") + Hex(QApplication::palette().color(QPalette::WindowText)));
    ApplyProgramLook();

    UnitsStarted units(ProgramUnits());
    units.Start();
    TForm1 form;
    Form1 = &form;
    TForm2 about(&form);
    Form2 = &about;
    form.ShowCentered();
    out.Grab(&form, QStringLiteral("main"));
    // In the grab's pixels, which are device pixels.
    const qreal ratio = form.devicePixelRatioF();
    const QRect clock(form.StatusBar1->Panel(1)->mapTo(&form, QPoint(0, 0)) * ratio,
                      form.StatusBar1->Panel(1)->size() * ratio);
    out.Line(QStringLiteral("clock %1 %2 %3 %4").arg(clock.x()).arg(clock.y()).arg(clock.width()).arg(clock.height()));

    auto colours = [&](const char *name, std::initializer_list<QPalette::ColorRole> roles) {
        out.Colours(QString::fromLatin1(name), form.findChild<QWidget *>(QString::fromLatin1(name))->palette(), roles);
    };
    out.Colours(QStringLiteral("Form1"), form.palette(), {QPalette::Window, QPalette::WindowText});
    colours("MainMenu1", {QPalette::Window, QPalette::WindowText, QPalette::Highlight});
    colours("GroupBox1", {QPalette::Window, QPalette::WindowText});
    colours("GroupBoxping", {QPalette::Window, QPalette::WindowText});
    colours("editIP", {QPalette::Base, QPalette::Text, QPalette::Highlight, QPalette::HighlightedText});
    colours("mem_out", {QPalette::Base, QPalette::Text, QPalette::Highlight, QPalette::HighlightedText});
    colours("lxButton3", {QPalette::Base, QPalette::ButtonText, QPalette::Midlight, QPalette::Dark});
    colours("StatusBar1", {QPalette::Button, QPalette::WindowText});
    out.Colours(QStringLiteral("Form2"), about.palette(), {QPalette::Window});

    // The theme hands out its palettes again, as it does when the user
    // switches the desktop's colour scheme while the program runs.
    QWindowSystemInterface::handleThemeChange();
    QWindowSystemInterface::flushWindowSystemEvents();
    out.Grab(&form, QStringLiteral("main-after-change"));
    out.Colours(QStringLiteral("changed-editIP"), form.editIP->palette(), {QPalette::Base, QPalette::Text});

    // The ping list's tooltip.
    TLineList *list = form.mem_out;
    QToolTip::showText(list->mapToGlobal(QPoint(10, 10)), QStringLiteral("Gesendet: 4, Empfangen: 4"), list);
    auto shownTip = [] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->inherits("QTipLabel") && top->isVisible())
                return top;
        }
        return static_cast<QWidget *>(nullptr);
    };
    if (!QTest::qWaitFor([&] { return shownTip() != nullptr; })) // tips may fade in
        return 1;
    out.Grab(shownTip(), QStringLiteral("tooltip"));
    out.Colours(QStringLiteral("ToolTip"), shownTip()->palette(), {QPalette::ToolTipBase, QPalette::ToolTipText});
    QToolTip::hideText();
    if (!QTest::qWaitFor([&] { return shownTip() == nullptr; }))
        return 1;

    WhenModalShown([&](QWidget *box) {
        out.Grab(box, QStringLiteral("message"));
        out.Colours(QStringLiteral("MessageBox"), box->palette(),
                    {QPalette::Window, QPalette::WindowText, QPalette::Button, QPalette::ButtonText});
        box->close();
    });
    ShowErrorMessage(QStringLiteral("Die Verbindung zum Server wurde unerwartet getrennt"));

    WhenModalShown([&](QWidget *box) {
        out.Grab(box, QStringLiteral("about"));
        box->close();
    });
    Form2->ShowModal();

    Form2 = nullptr;
    Form1 = nullptr;
    return 0;
}

// ---- The test: runs the child under each scheme and compares ----

QString QtPlugin(const char *path)
{
    return QLibraryInfo::path(QLibraryInfo::PluginsPath) + QLatin1Char('/') + QLatin1String(path);
}

// Qt's defaults, and with the user's settings for the size of things: the
// references the dark schemes are held to.
struct Reference {
    const char *name;
    QStringList env; // NAME=value
};

const Reference References[] = {
    {"defaults", {}},
    {"defaults, twice the pixels", {QStringLiteral("QT_SCALE_FACTOR=2")}},
    {"defaults, larger fonts", {QStringLiteral("QT_FONT_DPI=144")}},
};

// The dark schemes, each with the plugin that brings it and its reference.
struct Scheme {
    const char *name;
    QStringList env;
    QString plugin;
    const char *reference = "defaults";
};

// GNOME's dark style as Qt's GTK platform theme hands it over, with `more`.
QStringList GnomeDark(const QStringList &more = {})
{
    return QStringList{QStringLiteral("QT_QPA_PLATFORMTHEME=gtk3"), QStringLiteral("GTK_THEME=Adwaita:dark"),
                       // Under the sanitizers: what GTK keeps allocated to the end is not ours.
                       QStringLiteral("LSAN_OPTIONS=suppressions=" GTK_LSAN_SUPPRESSIONS ":print_suppressions=0")} +
           more;
}

std::vector<Scheme> DarkSchemes()
{
    const QString gtk = QtPlugin("platformthemes/libqgtk3.so");
    return {
        {"GNOME dark style", GnomeDark(), gtk},
        {"GNOME dark style, twice the pixels", GnomeDark({QStringLiteral("QT_SCALE_FACTOR=2")}), gtk,
         "defaults, twice the pixels"},
        {"GNOME dark style, larger fonts", GnomeDark({QStringLiteral("QT_FONT_DPI=144")}), gtk,
         "defaults, larger fonts"},
        // As Qt picks the theme itself on that desktop.
        {"GNOME desktop, theme found by Qt",
         GnomeDark({QStringLiteral("QT_QPA_PLATFORMTHEME="), QStringLiteral("XDG_CURRENT_DESKTOP=GNOME")}), gtk},
        {"dark theme with its own style and font",
         {QStringLiteral("QT_QPA_PLATFORMTHEME=tavreldark"), QStringLiteral("QT_PLUGIN_PATH=" DARK_THEME_PLUGIN_PATH)},
         QStringLiteral(DARK_THEME_PLUGIN_PATH "/platformthemes")},
    };
}

// Information lines of one run: "key value".
QMap<QString, QString> ReadInfo(const QString &dir)
{
    QMap<QString, QString> info;
    QFile file(QDir(dir).filePath(QStringLiteral("info.txt")));
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const qsizetype space = line.lastIndexOf(QLatin1Char(' '));
            if (line.startsWith(QLatin1String("clock ")))
                info.insert(QStringLiteral("clock"), line.mid(6));
            else
                info.insert(line.left(space), line.mid(space + 1));
        }
    }
    return info;
}

QRect ClockRect(const QMap<QString, QString> &info)
{
    const QStringList p = info.value(QStringLiteral("clock")).split(QLatin1Char(' '));
    return p.size() == 4 ? QRect(p[0].toInt(), p[1].toInt(), p[2].toInt(), p[3].toInt()) : QRect();
}

// How many pixels differ, outside `ignore`.
int DifferingPixels(const QImage &a, const QImage &b, const QRect &ignore = {})
{
    if (a.size() != b.size())
        return -1;
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (!ignore.contains(x, y) && a.pixel(x, y) != b.pixel(x, y))
                ++differing;
        }
    }
    return differing;
}

} // namespace

class TestColourSchemes : public QObject
{
    Q_OBJECT
    QProcess FServer;
    QTemporaryDir FWork;
    QProcessEnvironment FEnvironment = QProcessEnvironment::systemEnvironment();
    QString FDefaults;               // the grabs under Qt's defaults
    QMap<QString, QString> FReferences; // reference name -> its grabs
    QMap<QString, QString> FSchemes; // scheme name -> its grabs; empty when the run failed

    // Runs the child under `env`; returns the folder of its grabs.
    QString Run(const QString &name, const QStringList &env)
    {
        const QString dir = FWork.filePath(name);
        QDir().mkpath(dir);
        QProcessEnvironment environment = FEnvironment;
        for (const QString &setting : env) {
            const qsizetype eq = setting.indexOf(QLatin1Char('='));
            if (eq == setting.size() - 1) // "NAME=": not set at all
                environment.remove(setting.left(eq));
            else
                environment.insert(setting.left(eq), setting.mid(eq + 1));
        }
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(GrabArgument), dir});
        if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            child.kill();
            qWarning("grabbing under %s failed (exit code %d)", qPrintable(name), child.exitCode());
            return QString();
        }
        return dir;
    }

private slots:
    void initTestCase()
    {
        FServer.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                               QStringLiteral("-screen"), QStringLiteral("0"),
                                               QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                                               QStringLiteral("tcp")});
        QVERIFY(FServer.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(FServer.canReadLine(), 15000);
        FEnvironment.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + QString::fromLatin1(FServer.readLine().trimmed()));
        FEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        FEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), FWork.path());
        FEnvironment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
        for (const char *desktop : {"QT_QPA_PLATFORMTHEME", "XDG_CURRENT_DESKTOP", "GTK_THEME", "QT_STYLE_OVERRIDE",
                                    "DESKTOP_SESSION", "KDE_FULL_SESSION"})
            FEnvironment.remove(QString::fromLatin1(desktop));
        // libxkbcommon-x11, outside our code, fails the strict string check
        // of sanitizer builds as soon as a real X server hands over a keymap.
        QString sanitizer = FEnvironment.value(QStringLiteral("ASAN_OPTIONS"));
        if (!sanitizer.isEmpty())
            FEnvironment.insert(QStringLiteral("ASAN_OPTIONS"),
                                sanitizer.replace(QStringLiteral("strict_string_checks=1"),
                                                  QStringLiteral("strict_string_checks=0")));
        for (const Reference &reference : References) {
            const QString dir = Run(QString::fromLatin1(reference.name), reference.env);
            QVERIFY2(!dir.isEmpty(), reference.name);
            FReferences.insert(QString::fromLatin1(reference.name), dir);
        }
        FDefaults = FReferences.value(QStringLiteral("defaults"));
        for (const Scheme &scheme : DarkSchemes()) {
            if (QFileInfo::exists(scheme.plugin))
                FSchemes.insert(QString::fromLatin1(scheme.name), Run(QString::fromLatin1(scheme.name), scheme.env));
        }
    }
    void cleanupTestCase()
    {
        FServer.terminate();
        FServer.waitForFinished();
    }

    void windowsLookAsUnderQtsDefaults_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("plugin");
        QTest::addColumn<QString>("reference");
        for (const Scheme &scheme : DarkSchemes())
            QTest::newRow(scheme.name) << QString::fromLatin1(scheme.name) << scheme.plugin
                                       << QString::fromLatin1(scheme.reference);
    }
    void windowsLookAsUnderQtsDefaults()
    {
        QFETCH(QString, scheme);
        QFETCH(QString, plugin);
        QFETCH(QString, reference);
        if (!FSchemes.contains(scheme))
            QSKIP(qPrintable(QStringLiteral("no %1 (scripts/install-deps --tests installs it)").arg(plugin)));
        const QString dir = FSchemes.value(scheme);
        QVERIFY2(!dir.isEmpty(), "the windows could not be grabbed");
        const auto info = ReadInfo(dir);
        // Else the comparison would prove nothing.
        QVERIFY2(QColor::fromString(info.value(QStringLiteral("theme Window"))).lightness() < 100,
                 qPrintable(QStringLiteral("the theme's window colour is %1, not dark").arg(info.value(QStringLiteral("theme Window")))));

        const QString referenceDir = FReferences.value(reference);
        const QRect clock = ClockRect(ReadInfo(referenceDir));
        QVERIFY(!clock.isEmpty());
        QCOMPARE(ClockRect(info), clock);
        const struct {
            const char *picture;
            const char *reference;
            QRect ignore;
        } pictures[] = {
            {"main", "main", clock},
            {"main-after-change", "main", clock},
            {"tooltip", "tooltip", {}},
            {"message", "message", {}},
            {"about", "about", {}},
        };
        for (const auto &p : pictures) {
            const QImage shown(QDir(dir).filePath(QLatin1String(p.picture) + QStringLiteral(".png")));
            const QImage expected(QDir(referenceDir).filePath(QLatin1String(p.reference) + QStringLiteral(".png")));
            QVERIFY2(!expected.isNull() && !shown.isNull(), p.picture);
            const int differing = DifferingPixels(shown, expected, p.ignore);
            QVERIFY2(differing == 0, qPrintable(QStringLiteral("%1: %2 pixels differ (%3 against %4)")
                                                     .arg(QLatin1String(p.picture))
                                                     .arg(differing)
                                                     .arg(QDebug::toString(shown.size()), QDebug::toString(expected.size()))));
        }
    }

    // The user's settings for the size of things still count: the HiDPI
    // factor scales the window, the font resolution the message displays'
    // text.
    void sizeSettingsStillApply()
    {
        auto picture = [this](const char *reference, const char *name) {
            return QImage(QDir(FReferences.value(QString::fromLatin1(reference))).filePath(QLatin1String(name) + QStringLiteral(".png")));
        };
        const QImage main = picture("defaults", "main");
        QVERIFY(!main.isNull());
        QCOMPARE(picture("defaults, twice the pixels", "main").size(), main.size() * 2);
        const QSize message = picture("defaults", "message").size();
        const QSize larger = picture("defaults, larger fonts", "message").size();
        QVERIFY2(larger.width() > message.width() && larger.height() > message.height(),
                 qPrintable(QDebug::toString(larger) + QStringLiteral(" against ") + QDebug::toString(message)));
    }

    // The classic colours, read back from the widgets' palettes under each
    // scheme.
    void classicColours_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("colour");
        const struct {
            const char *key;
            const char *colour;
        } table[] = {
            {"Form1 Window", "#FFFFFF"},
            {"Form1 WindowText", "#000000"},
            {"MainMenu1 WindowText", "#000000"},
            {"MainMenu1 Highlight", "#3399FF"},
            {"GroupBox1 Window", "#F0F0F0"},
            {"GroupBox1 WindowText", "#000000"},
            {"GroupBoxping Window", "#F0F0F0"},
            {"editIP Base", "#FFFFFF"},
            {"editIP Text", "#000000"},
            {"editIP Highlight", "#3399FF"},
            {"editIP HighlightedText", "#FFFFFF"},
            {"mem_out Base", "#FFFFFF"},
            {"mem_out Text", "#000000"},
            {"lxButton3 Base", "#FFFFFF"},
            {"lxButton3 ButtonText", "#000000"},
            {"lxButton3 Midlight", "#E3E3E3"},
            {"lxButton3 Dark", "#A0A0A0"},
            {"StatusBar1 Button", "#F0F0F0"},
            {"StatusBar1 WindowText", "#000000"},
            {"ToolTip ToolTipBase", "#FFFFE1"},
            {"ToolTip ToolTipText", "#000000"},
            {"MessageBox Window", "#F0F0F0"},
            {"MessageBox WindowText", "#000000"},
            {"MessageBox ButtonText", "#000000"},
            {"Form2 Window", "#000000"}, // the window-text colour, under the picture
            {"changed-editIP Base", "#FFFFFF"},
            {"changed-editIP Text", "#000000"},
        };
        for (const auto &row : table)
            QTest::newRow(row.key) << QString::fromLatin1(row.key) << QString::fromLatin1(row.colour);
    }
    void classicColours()
    {
        QFETCH(QString, key);
        QFETCH(QString, colour);
        QCOMPARE(ReadInfo(FDefaults).value(key), colour);
        for (auto it = FSchemes.cbegin(); it != FSchemes.cend(); ++it) {
            if (!it.value().isEmpty())
                QVERIFY2(ReadInfo(it.value()).value(key) == colour,
                         qPrintable(it.key() + QStringLiteral(": ") + ReadInfo(it.value()).value(key)));
        }
    }
};

int main(int argc, char **argv)
{
    if (argc > 2 && qstrcmp(argv[1], GrabArgument) == 0)
        return GrabChild(argc, argv, QString::fromLocal8Bit(argv[2]));
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        std::puts("SKIP: no Xvfb (scripts/install-deps --tests installs it)");
        return 77;
    }
    QCoreApplication app(argc, argv);
    TestColourSchemes tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_colourschemes.moc"
