/*
 * Exercises TForm2 and OpenWebPage with Qt Test on a Unix desktop. Tests of the box build it on
 * the main form of a FormFixture, and those that need it on screen mostly run their checks inside
 * its modal loop through WhileShown. Tests of the link write shell-script recorders and a desktop
 * entry below one temporary folder, give the desktop time to notice the entry, open a page and
 * look at the files the recorder left. The registered handler and those files are shared by the
 * whole class, so init() clears both before each test function and each data row.
 */
#include "app/linklabel.h"
#include "app/statusbar.h"
#include "app/Unit2.h"
#include "generated/tavrel_settings.h"
#include "ping/icmp.h"
#include "platform/htmlhandler.h"
#include "platform/secondtimer.h"
#include "tests/support/formfixture.h"
#include "tests/support/privatedesktop.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

// The about box as the user meets it, and the web link it opens, with a
// private desktop configuration whose handler for web pages records how it
// was started.
class TestAboutBox : public QObject
{
    Q_OBJECT
private:
    // Holds the recorders, their output and the desktop configuration. The folder is deleted with
    // the test object, so it outlasts every single test.
    QTemporaryDir FHome;
    // An address with what a shell or a field-code expansion might mangle.
    const QString PageWithSpecials = QStringLiteral("https://example.org/a page?x=1&y=%41;$(id)");

    QString Path(const QString &relative) const { return FHome.filePath(relative); }

    static bool Write(const QString &path, const QByteArray &content, bool executable = false)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
            return false;
        // Closing writes out what is still buffered and gives up the write handle; Linux refuses
        // to execute a file that is still open for writing.
        file.close();
        if (executable)
            file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        return true;
    }

    // A program that notes each start, with its arguments, as one file (and
    // the environment variable `variable` in another). `then` runs after that.
    QString MakeRecorder(const QString &name, const QString &then = {},
                         const QString &variable = QStringLiteral("TAVREL_TEST_VAR"))
    {
        const QString program = Path(QStringLiteral("bin/") + name);
        // The shell's process id ($$) in the file names gives each start its own files. The
        // environment value is written first and the arguments go to a ".part" file that is then
        // renamed, so once a call file shows up it is complete and its environment file exists.
        // Arguments end in a NUL byte, which no argument can contain, so blanks and line breaks
        // survive. The arg() call fills all five markers in one pass and leaves percent signs
        // inside the inserted texts alone.
        Write(program,
              QStringLiteral("#!/bin/sh\n"
                             "f='%1/%3.'$$\n"
                             "printf '%s' \"${%5-unset}\" > '%2/%3.'$$\n"
                             "printf '%s\\0' \"$@\" > \"$f.part\" && mv \"$f.part\" \"$f\"\n"
                             "%4\n")
                  .arg(Path(QStringLiteral("calls")), Path(QStringLiteral("env")), name, then, variable)
                  .toUtf8(),
              true);
        return program;
    }

    // Registers `execLine` as the desktop's default handler for web pages.
    void RegisterHandler(const QString &execLine)
    {
        // The entry is written before the association that names it, so a first registration never
        // points at a missing file. A failed QVERIFY marks the test as failed but returns from
        // this helper only.
        QVERIFY(Write(Path(QStringLiteral("data/applications/tavrel-test-browser.desktop")),
                      QStringLiteral("[Desktop Entry]\nType=Application\nName=Test browser\n"
                                     "Exec=%1\nMimeType=text/html;\n")
                          .arg(execLine)
                          .toUtf8()));
        QVERIFY(Write(Path(QStringLiteral("config/mimeapps.list")),
                      "[Default Applications]\ntext/html=tavrel-test-browser.desktop\n"));
    }
    void RemoveHandler()
    {
        // The reverse order of RegisterHandler: the association goes before the entry it names.
        // Files that do not exist are no error here.
        QFile::remove(Path(QStringLiteral("config/mimeapps.list")));
        QFile::remove(Path(QStringLiteral("data/applications/tavrel-test-browser.desktop")));
    }

    // Each start of a recorder: its arguments.
    QList<QStringList> Calls() const
    {
        QList<QStringList> calls;
        const QDir dir(Path(QStringLiteral("calls")));
        // QDir::Time sorts the newest file first, so with several calls first() is the latest
        // start, not the earliest.
        for (const QFileInfo &info : dir.entryInfoList({QStringLiteral("*.*")}, QDir::Files, QDir::Time)) {
            // A recorder is still writing this one. The suffix is what follows the last dot:
            // "part" for "browser.4711.part", but "4711" for the finished "browser.4711".
            if (info.suffix() == QLatin1String("part"))
                continue;
            QFile file(info.absoluteFilePath());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            QStringList args;
            // "a\0b\0" splits into "a", "b" and an empty piece. Even an empty file yields one
            // piece, so there is always something for removeLast() to take.
            for (const QByteArray &arg : file.readAll().split('\0'))
                args << QString::fromUtf8(arg);
            args.removeLast(); // after the last terminator
            calls << args;
        }
        return calls;
    }
    // TAVREL_TEST_VAR as each start of a recorder saw it.
    QStringList Environments() const
    {
        QStringList values;
        const QDir dir(Path(QStringLiteral("env")));
        // Read this only after Calls() has shown the start: the recorder writes the environment
        // file first, so by then the value is there.
        for (const QFileInfo &info : dir.entryInfoList(QDir::Files, QDir::Time)) {
            QFile file(info.absoluteFilePath());
            if (file.open(QIODevice::ReadOnly))
                values << QString::fromUtf8(file.readAll());
        }
        return values;
    }
    void ClearCalls()
    {
        for (const QString &dir : {QStringLiteral("calls"), QStringLiteral("env")}) {
            // The folders are made again at once because the recorder's script only writes into
            // them and does not create them.
            QDir(Path(dir)).removeRecursively();
            QDir().mkpath(Path(dir));
        }
    }

    // Children of this process that ended and were never reaped.
    static int ZombieChildren()
    {
        int zombies = 0;
        const QString self = QString::number(QCoreApplication::applicationPid());
        // Entries that are no process, or whose process has ended since the listing, mostly have
        // no stat file to open and are passed over.
        for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            // "pid (name) state ppid ...": the name may hold blanks and parentheses.
            const QByteArray line = stat.readAll();
            // Searching for the last parenthesis copes with any name: in "12 (a) b) Z 7 1" the
            // text from two places after it is "Z 7 1", so rest[0] is the state and rest[1] the
            // parent's process id.
            const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (rest.size() > 1 && rest[0] == "Z" && rest[1] == self.toLatin1())
                ++zombies;
        }
        return zombies;
    }

    // Sockets among this process's descriptors.
    static int OwnSockets()
    {
        int sockets = 0;
        const QDir fds(QStringLiteral("/proc/self/fd"));
        // QDir::System is needed because a socket's link has a target such as "socket:[4711]",
        // which is no existing file, and QDir lists such broken links only with this filter.
        // symLinkTarget() may put a folder in front of the target, hence contains() and not a
        // comparison of the start.
        for (const QFileInfo &fd : fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot))
            sockets += fd.symLinkTarget().contains(QLatin1String("socket:")) ? 1 : 0;
        return sockets;
    }

    // Runs `during` while the box is shown modally; closes it afterwards
    // the way the title bar's close button does.
    static void WhileShown(TForm2 &box, const std::function<void()> &during)
    {
        bool ran = false;
        // Queued before ShowModal(), which blocks: the timer fires in the modal event loop. A
        // check that fails inside `during` returns from `during` alone, so the box is still closed
        // and ShowModal() can come back.
        QTimer::singleShot(0, &box, [&] {
            QTRY_VERIFY(box.isVisible());
            during();
            ran = true;
            box.close();
        });
        box.ShowModal();
        // Catches a box that returned from ShowModal() before `during` was run to its end.
        QVERIFY(ran);
        QVERIFY(!box.isVisible());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FHome.isValid());
        // A desktop of our own: nothing of the machine's associations counts.
        UsePrivateDesktop(FHome.path());
        QDir().mkpath(Path(QStringLiteral("config")));
        QDir().mkpath(Path(QStringLiteral("data/applications")));
    }
    void init()
    {
        // Removing the files is not enough: the desktop library notices the change with a delay,
        // and without the wait a test could still meet the handler of the one before.
        RemoveHandler();
        ClearCalls();
        QTRY_COMPARE(platform::HtmlHandlerCommandLine(), QString());
    }

    void frameAndPicture()
    {
        FormFixture f;
        TForm2 box(f.Form.get());
        QCOMPARE(box.windowTitle(), QStringLiteral("Info"));
        QCOMPARE(box.size(), QSize(202, 231));
        // Equal limits mean that the user cannot resize the box.
        QCOMPARE(box.minimumSize(), box.maximumSize());
        const Qt::WindowFlags flags = box.windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(flags & Qt::WindowSystemMenuHint);
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(!box.isVisible()); // created hidden

        const QImage picture(QStringLiteral(":/tavrel/about.png"));
        QCOMPARE(picture.size(), QSize(411, 240));
        QCOMPARE(picture.format(), QImage::Format_Indexed8);
        QCOMPARE(box.Image1->geometry(), QRect(0, 0, 202, 231));

        // Drawn from the top-left corner at its natural size and cut off;
        // the picture is loaded when the box is first shown.
        WhileShown(box, [&] {
            const QImage shown = box.grab().toImage();
            // The same coordinates are compared in both images, so a scaled or shifted picture is
            // noticed. (201, 230) is the last pixel of the 202 x 231 box. pixelColor() looks
            // indexed colours up in the colour table, so the two images may differ in format.
            for (const QPoint at : {QPoint(0, 0), QPoint(62, 12), QPoint(150, 22), QPoint(201, 230), QPoint(100, 200)})
                QCOMPARE(shown.pixelColor(at), picture.pixelColor(at));
        });
    }

    void labels_data()
    {
        // The first column is the label's object name, by which labels() finds it in the box; the
        // others are the values expected once the box is shown.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("underline");
        QTest::newRow("Label1") << "Label1" << QPoint(111, 112) << "Tavrel " << 27 << true << false;
        QTest::newRow("Label2") << "Label2" << QPoint(120, 144) << "Freeware" << 11 << false << false;
        QTest::newRow("Label3") << "Label3" << QPoint(8, 207) << QString::fromUtf8(HomePageAddress) << 11
                                << true << true;
    }
    void labels()
    {
        QFETCH(QString, name);
        QFETCH(QPoint, position);
        QFETCH(QString, text);
        QFETCH(int, pixelSize);
        QFETCH(bool, bold);
        QFETCH(bool, underline);
        FormFixture f;
        TForm2 box(f.Form.get());
        auto *label = box.findChild<QLabel *>(name);
        QVERIFY(label != nullptr);
        QCOMPARE(label->text(), text);
        // With plain text, nothing in a label is taken for markup.
        QCOMPARE(label->textFormat(), Qt::PlainText);
        // Fonts and sizes are made when the box is first shown.
        WhileShown(box, [&] {
            QCOMPARE(label->pos(), position);
            QCOMPARE(label->font().pixelSize(), pixelSize);
            QCOMPARE(label->font().bold(), bold);
            QCOMPARE(label->font().underline(), underline);
            QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::white));
            QVERIFY(!label->autoFillBackground());
            QCOMPARE(label->size(), label->sizeHint()); // sized to its text

            // Transparent: between the letters the picture shows.
            const QImage picture(QStringLiteral(":/tavrel/about.png"));
            const QImage shown = box.grab().toImage();
            // The label's top-left corner is compared, where a filled background would hide the
            // picture.
            QCOMPARE(shown.pixelColor(position), picture.pixelColor(position));
        });
    }

    void closestFonts()
    {
        FormFixture f;
        TForm2 box(f.Form.get());
        // No "WP IconicSymbolsA" or Verdana here: the main window's Arial
        // and Verdana's relative stand in.
        WhileShown(box, [&] {
            // QFontInfo tells which font was really chosen, while font() alone gives the one asked
            // for. The expected families must therefore be installed where the test runs.
            QCOMPARE(QFontInfo(box.Label1->font()).family(), QStringLiteral("Liberation Sans"));
            QCOMPARE(QFontInfo(box.Label2->font()).family(), QStringLiteral("DejaVu Sans"));
            QCOMPARE(QFontInfo(box.Label3->font()).family(), QStringLiteral("DejaVu Sans"));
            // The name fits the box.
            QVERIFY(box.Label1->geometry().right() < 202);
        });
    }

    void linkLooksClickable()
    {
        FormFixture f;
        TForm2 box(f.Form.get());
        QCOMPARE(box.Label3->cursor().shape(), Qt::PointingHandCursor);
    }

    void centredFirstThenWhereLeft()
    {
        FormFixture f;
        TForm1 &form = *f.Form;
        TForm2 box(&form);
        form.move(100, 80);
        // The window system may carry out a move later, so the position is awaited before it
        // serves as the base for the expected centre.
        QTRY_COMPARE(form.frameGeometry().topLeft(), QPoint(100, 80));
        const QRect main = form.frameGeometry();
        WhileShown(box, [&] {
            const QRect outer = box.frameGeometry();
            // The frames are compared, title bar and borders included. For instance, a main frame
            // 500 wide at 100 and a box frame 202 wide give 100 + 298 / 2 = 249.
            QCOMPARE(outer.left(), main.left() + (main.width() - outer.width()) / 2);
            QCOMPARE(outer.top(), main.top() + (main.height() - outer.height()) / 2);
            box.move(7, 9); // the user drags it away
        });

        // The main window moves as well, so a box that was centred again would not be found at (7,
        // 9).
        form.move(300, 200);
        WhileShown(box, [&] { QCOMPARE(box.frameGeometry().topLeft(), QPoint(7, 9)); });
    }

    void neverAboveOrLeftOfTheScreen()
    {
        FormFixture f;
        f.Form->resize(f.Form->size()); // no change of size, only of place
        TForm2 box(f.Form.get());
        f.Form->move(-150, -120);
        QTRY_COMPARE(f.Form->frameGeometry().topLeft(), QPoint(-150, -120));
        // Centring alone would give a negative place as long as the main frame is less than 300
        // pixels wider and less than 240 taller than the box: -150 + 298 / 2 is -1, for example.
        // The box has to stop at 0 on both axes.
        WhileShown(box, [&] { QCOMPARE(box.frameGeometry().topLeft(), QPoint(0, 0)); });
    }

    void infoShowsTheSameBoxEachTime()
    {
        FormFixture f;
        TForm2 box(f.Form.get());
        // The menu action gets no box from the test, so the global pointer is set to this one; the
        // check of the active modal widget then proves that it is the box shown.
        Form2 = &box;
        int shown = 0;
        for (int i = 0; i < 2; ++i) {
            // Queued before each trigger(), which does not return until the box is closed. The
            // counter shows that the checks ran to their end both times.
            QTimer::singleShot(0, &box, [&] {
                QTRY_VERIFY(box.isVisible());
                QVERIFY(box.isModal());
                QCOMPARE(QApplication::activeModalWidget(), &box);
                ++shown;
                box.close();
            });
            f.Form->Info1->trigger();
        }
        // The box is a local object, and the global pointer must not outlive it.
        Form2 = nullptr;
        QCOMPARE(shown, 2);
        QVERIFY(f.Messages.All.empty());
    }

    void escAndEnterDoNothing()
    {
        FormFixture f;
        TForm2 box(f.Form.get());
        WhileShown(box, [&] {
            for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
                QTest::keyClick(&box, key);
                // Gives a close that was only queued by the key time to happen before the box is
                // checked. QDialog by itself closes on Escape.
                QTest::qWait(20);
                QVERIFY2(box.isVisible(), qPrintable(QString::number(key, 16)));
            }
        });
    }

    void timersTickWhileTheBoxIsOpen()
    {
        FormFixture f;
        TForm2 box(f.Form.get());
        QSignalSpy clock(f.Form->Timer1, &platform::TSecondTimer::timeout);
        WhileShown(box, [&] {
            // Drops ticks from before the box was open, so that only those delivered during its
            // modal loop count.
            clock.clear();
            const QString before = f.Form->StatusBar1->PanelText(1);
            QTRY_VERIFY_WITH_TIMEOUT(clock.count() >= 1, 10000);
            QTRY_VERIFY(f.Form->StatusBar1->PanelText(1) != before);
        });
    }

    void linkStartsTheBrowserOnTheHomePage()
    {
        RegisterHandler(MakeRecorder(QStringLiteral("browser")) + QStringLiteral(" %u"));
        // The new association is noticed with a delay; a click before that would find no browser
        // and start nothing.
        QTRY_VERIFY(!platform::HtmlHandlerCommandLine().isEmpty());
        FormFixture f;
        TForm2 box(f.Form.get());
        WhileShown(box, [&] {
            FormFixture::Click(box.Label3);
            // The first start has to be on record before the second click, so that the count of
            // two stands for one start per click.
            QTRY_COMPARE(Calls().size(), 1);
            FormFixture::Click(box.Label3); // each click on its own
            QTRY_COMPARE(Calls().size(), 2);
        });
        // The home page as the one and only argument.
        for (const QStringList &call : Calls())
            QCOMPARE(call, QStringList{QString::fromUtf8(HomePageAddress)});
        QVERIFY(f.Messages.All.empty());
    }

    // The handler's whole command line runs as its desktop entry says, the
    // address in the place of its field code; REC stands for the recorder.
    void handlerCommandLines_data()
    {
        // In the last column, "unset" is the word the recorder writes when TAVREL_TEST_VAR is
        // missing from its environment; only the env row sets it.
        QTest::addColumn<QString>("execLine");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("variable");
        const QString &a = PageWithSpecials;
        QTest::newRow("plain path") << "REC %u" << QStringList{a} << "unset";
        QTest::newRow("env wrapper") << "env TAVREL_TEST_VAR=value REC %u" << QStringList{a} << "value";
        QTest::newRow("%U") << "REC %U" << QStringList{a} << "unset";
        QTest::newRow("%f") << "REC %f" << QStringList{a} << "unset";
        QTest::newRow("%F") << "REC %F" << QStringList{a} << "unset";
        // With no field code in the line, the address is still expected, as the last argument.
        QTest::newRow("no field code") << "REC" << QStringList{a} << "unset";
        QTest::newRow("own arguments") << "REC --new-window %u" << QStringList{"--new-window", a} << "unset";
        QTest::newRow("own arguments, %f") << "REC -x %f --y" << QStringList{"-x", a, "--y"} << "unset";
        // The "@@u" and "@@" marks are ordinary arguments to the launcher and have to arrive
        // unchanged around the address.
        QTest::newRow("flatpak style")
            << "REC run --branch=stable --file-forwarding org.example.Browser @@u %u @@"
            << QStringList{"run", "--branch=stable", "--file-forwarding", "org.example.Browser", "@@u", a, "@@"}
            << "unset";
        QTest::newRow("quoted path with a blank") << "\"REC\" %u" << QStringList{a} << "unset";
        // In a desktop entry "%%" stands for a single percent sign, so "100%%" arrives as "100%".
        QTest::newRow("literal percent") << "REC 100%% %f" << QStringList{"100%", a} << "unset";
    }
    void handlerCommandLines()
    {
        QFETCH(QString, execLine);
        QFETCH(QStringList, arguments);
        QFETCH(QString, variable);
        // The quoted row gets a program name with a blank, so the quotes in the entry matter:
        // without them the path would fall into two words.
        const QString name = execLine.startsWith(QLatin1Char('"')) ? QStringLiteral("web browser")
                                                                     : QStringLiteral("browser");
        execLine.replace(QLatin1String("REC"), MakeRecorder(name));
        RegisterHandler(execLine);
        // Waits for this very line and not just for some handler, which also shows that the
        // command line is reported as written, field codes included.
        QTRY_COMPARE(platform::HtmlHandlerCommandLine(), execLine);
        RecordingMessages messages;
        OpenWebPage(PageWithSpecials);
        QTRY_COMPARE(Calls().size(), 1);
        QCOMPARE(Calls().first(), arguments);
        QCOMPARE(Environments(), QStringList{variable});
        QVERIFY(messages.All.empty());
    }

    // The click returns while the browser runs on, and no ended child of
    // ours is left behind.
    void launchNeitherWaitsNorLeavesZombies()
    {
        const QString go = Path(QStringLiteral("go"));
        const QString released = Path(QStringLiteral("released"));
        // Both files lie outside the folders that init() clears, so they are removed here.
        QFile::remove(go);
        QFile::remove(released);
        // Waits up to 20 s for the test to go on; only then does it end.
        RegisterHandler(MakeRecorder(QStringLiteral("browser"),
                                     QStringLiteral("i=0; while [ ! -e '%1' ] && [ $i -lt 200 ]; do"
                                                    " sleep 0.1; i=$((i+1)); done;"
                                                    " [ -e '%1' ] && touch '%2'")
                                         .arg(go, released)) +
                        QStringLiteral(" %u"));
        QTRY_VERIFY(!platform::HtmlHandlerCommandLine().isEmpty());
        OpenWebPage(QStringLiteral("https://example.org/"));
        // Had the launch waited for the browser, the browser would have given
        // up waiting before this line.
        QVERIFY(Write(go, ""));
        // The script touches `released` only when it found `go` within its 200 rounds of 0.1 s.
        // The limit of 30 s is longer than those 20 s, so a slow script is not mistaken for a
        // failed one.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(released), 30000);
        QTRY_COMPARE(Calls().size(), 1);
        // `released` appears shortly before the script ends; the pause lets it exit and be reaped
        // before the children are counted.
        QTest::qWait(300);
        QCOMPARE(ZombieChildren(), 0);
    }

    // The browser inherits no descriptor that is a socket, above all no
    // channel to the raw-ICMP helper, which this process has when it may
    // reach raw ICMP (as root).
    void browserInheritsNoSocket()
    {
        const QString listing = Path(QStringLiteral("browser-fds"));
        QFile::remove(listing);
        // Inside the script $$ is the shell's own process id, so ls lists the descriptors the
        // browser was started with. The rename at the end means that a listing that exists is
        // complete.
        RegisterHandler(MakeRecorder(QStringLiteral("browser"),
                                     QStringLiteral("ls -l /proc/$$/fd > '%1.part' && mv '%1.part' '%1'").arg(listing)) +
                        QStringLiteral(" %u"));
        QTRY_VERIFY(!platform::HtmlHandlerCommandLine().isEmpty());
        FormFixture f;
        TPing ping(nullptr);
        // The ping comes before the page is opened, so that the sockets already exist at the
        // launch. The count makes sure that there is something which could be inherited; with
        // other kinds of access this step is left out.
        if (IcmpAccess >= IcmpByRawSocket && IcmpAccess <= IcmpByRawSocketOptionFailed) {
            ping.SetHostname(QStringLiteral("127.0.0.1"));
            ping.SendPing();
            QVERIFY(OwnSockets() >= 2); // the helper's control channel and the engine's
        }
        OpenWebPage(QStringLiteral("https://example.org/"));
        QTRY_VERIFY(QFile::exists(listing));
        QFile file(listing);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray fds = file.readAll();
        QVERIFY2(!fds.contains("socket:"), fds.constData());
    }

    void addressIsPassedUntouched_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("plain") << "https://example.org/";
        QTest::newRow("blanks") << "http://example.org/a page with blanks.html";
        // If a shell ever read this address, its touch commands would leave files named pwned in
        // the working directory, which the last check of the test looks for.
        QTest::newRow("shell") << "http://x/;touch pwned;$(touch pwned2)`touch pwned3`|&<>*?~ \"'\\";
        // Starts like an option and still has to arrive as the address.
        QTest::newRow("option-like") << "--help";
        QTest::newRow("non-ascii") << QString::fromUtf8("http://bücher.example/straße?ä=ö");
        QTest::newRow("empty") << "";
    }
    void addressIsPassedUntouched()
    {
        QFETCH(QString, address);
        RegisterHandler(MakeRecorder(QStringLiteral("browser")) + QStringLiteral(" %u"));
        QTRY_VERIFY(!platform::HtmlHandlerCommandLine().isEmpty());
        OpenWebPage(address);
        QTRY_COMPARE(Calls().size(), 1);
        QCOMPARE(Calls().first(), QStringList{address});
        QVERIFY(QDir::current().entryList({QStringLiteral("pwned*")}).isEmpty());
    }

    void noBrowserRegistered()
    {
        RecordingMessages messages;
        // An error box would be one more top-level window, so the count is compared as well as the
        // recorded messages.
        const int windows = QApplication::topLevelWidgets().size();
        OpenWebPage(QStringLiteral("https://example.org/"));
        // Nothing is expected to happen, so there is no condition to poll; the pause gives a
        // wrongly started program time to show up.
        QTest::qWait(300);
        QVERIFY(Calls().isEmpty());
        QVERIFY(messages.All.empty());
        QCOMPARE(QApplication::topLevelWidgets().size(), windows);
    }

    void registeredBrowserThatCannotStart_data()
    {
        QTest::addColumn<QString>("execLine");
        QTest::newRow("missing program") << "/nonexistent/tavrel-browser %u";
        QTest::newRow("not executable") << "NOEXEC %u";
        QTest::newRow("no command") << "";
    }
    void registeredBrowserThatCannotStart()
    {
        QFETCH(QString, execLine);
        if (execLine.startsWith(QLatin1String("NOEXEC"))) {
            const QString program = Path(QStringLiteral("bin/noexec"));
            // Written without the executable flag, so the program exists but the system refuses to
            // start it.
            Write(program, "#!/bin/sh\ntouch should-not-run\n");
            execLine.replace(QLatin1String("NOEXEC"), program);
        }
        RegisterHandler(execLine);
        // A fixed pause, since an entry with an empty Exec line has no command line to wait for.
        QTest::qWait(300); // GIO notices the new association
        RecordingMessages messages;
        OpenWebPage(QStringLiteral("https://example.org/"));
        QTest::qWait(300);
        QVERIFY(Calls().isEmpty());
        QVERIFY(messages.All.empty());
    }

    void eachClickLooksTheBrowserUpAgain()
    {
        RegisterHandler(MakeRecorder(QStringLiteral("first")) + QStringLiteral(" %u"));
        // The slash and the blank tie the match to the program's file name, as in "/bin/first %u",
        // and not to some other part of the path.
        QTRY_VERIFY(platform::HtmlHandlerCommandLine().contains(QLatin1String("/first ")));
        OpenWebPage(QStringLiteral("https://one.example/"));
        QTRY_COMPARE(Calls().size(), 1);

        // Overwrites the same desktop entry, so only its content changes while the association
        // keeps its name.
        RegisterHandler(MakeRecorder(QStringLiteral("second")) + QStringLiteral(" %u"));
        QTRY_VERIFY(platform::HtmlHandlerCommandLine().contains(QLatin1String("/second ")));
        OpenWebPage(QStringLiteral("https://two.example/"));
        QTRY_COMPARE(Calls().size(), 2);
        // Two calls in all and one of them from the second recorder: each page went to the browser
        // registered at that moment.
        QVERIFY(QDir(Path(QStringLiteral("calls"))).entryList({QStringLiteral("second.*")}).size() == 1);

        RemoveHandler();
        QTRY_COMPARE(platform::HtmlHandlerCommandLine(), QString());
        OpenWebPage(QStringLiteral("https://three.example/"));
        QTest::qWait(300);
        // The count stays at two, so the third page did not go to a browser remembered from
        // before.
        QCOMPARE(Calls().size(), 2);
    }
};

TAVREL_GUI_TEST_MAIN(TestAboutBox)
#include "tst_aboutbox.moc"
