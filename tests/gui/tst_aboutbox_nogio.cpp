#include "app/linklabel.h"
#include "app/Unit2.h"
#include "platform/unix/gioloading.h"
#include "platform/htmlhandler.h"
#include "tests/support/formfixture.h"
#include "tests/support/ownprocess.h"
#include "tests/support/privatedesktop.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

// The home-page link on a desktop where GIO is missing or broken, and GIO
// loaded no earlier than the first click. A process of its own: once GIO
// is loaded it stays.
class TestAboutBoxWithoutGio : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir FHome;

    QString Path(const QString &relative) const { return FHome.filePath(relative); }
    QString Started() const { return Path(QStringLiteral("started")); }

    static bool Write(const QString &path, const QByteArray &content)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
    }

    static bool GioMapped()
    {
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libgio-2.0");
    }

    // Clicks the link in the shown box, as the user does.
    static void ClickTheLink()
    {
        FormFixture f;
        TForm2 box(f.Form.get());
        bool clicked = false;
        QTimer::singleShot(0, &box, [&] {
            QTRY_VERIFY(box.isVisible());
            FormFixture::Click(box.Label3);
            clicked = true;
            box.close();
        });
        box.ShowModal();
        QVERIFY(clicked);
        QVERIFY(f.Messages.All.empty());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FHome.isValid());
        // A desktop of our own whose browser for web pages notes its start.
        UsePrivateDesktop(FHome.path());
        const QString browser = Path(QStringLiteral("bin/browser"));
        QVERIFY(Write(browser, QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(Started()).toUtf8()));
        QVERIFY(QFile(browser).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(Write(Path(QStringLiteral("data/applications/tavrel-test-browser.desktop")),
                      QStringLiteral("[Desktop Entry]\nType=Application\nName=Test browser\n"
                                     "Exec=%1 %u\nMimeType=text/html;\n")
                          .arg(browser)
                          .toUtf8()));
        QVERIFY(Write(Path(QStringLiteral("config/mimeapps.list")),
                      "[Default Applications]\ntext/html=tavrel-test-browser.desktop\n"));
    }
    void init()
    {
        QFile::remove(Started());
        platform::SetGioLibraryFile(platform::GioLibraryFile);
    }

    // The window and the about box come up without GIO.
    void notLoadedAtStart()
    {
        FormFixture f;
        TForm2 box(f.Form.get());
        QVERIFY(!GioMapped());
    }

    void clickWithoutUsableGio_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("missing") << QByteArray("libtavrel-no-such-gio.so.0");
        QTest::newRow("not a library") << QByteArray("/");
        QTest::newRow("GLib without GIO") << QByteArray("libglib-2.0.so.0");
        QTest::newRow("something else") << QByteArray("libm.so.6");
    }
    // Nothing starts, nothing is shown, and the program goes on.
    void clickWithoutUsableGio()
    {
        QFETCH(QByteArray, file);
        platform::SetGioLibraryFile(file.constData());
        QVERIFY(!platform::GioLoaded());
        QCOMPARE(platform::HtmlHandlerCommandLine(), QString());
        QVERIFY(!platform::OpenWithHtmlHandler(QStringLiteral("https://example.org/")));
        const int windows = QApplication::topLevelWidgets().size();
        ClickTheLink();
        QTest::qWait(300);
        QVERIFY(!QFile::exists(Started()));
        QCOMPARE(QApplication::topLevelWidgets().size(), windows);
    }

    // Once GIO is there, the next click loads it and starts the browser;
    // loaded, it stays: in a process of its own, since the other functions
    // need GIO unloaded.
    void laterClickLoadsGioForGood()
    {
        if (!RunsInOwnProcess("laterClickLoadsGioForGood"))
            return;
        QVERIFY(!GioMapped());
        ClickTheLink();
        QTRY_VERIFY(QFile::exists(Started()));
        QVERIFY(GioMapped());

        QFile::remove(Started());
        platform::SetGioLibraryFile("libtavrel-no-such-gio.so.0");
        QVERIFY(platform::GioLoaded());
        ClickTheLink();
        QTRY_VERIFY(QFile::exists(Started()));
    }
};

TAVREL_GUI_TEST_MAIN(TestAboutBoxWithoutGio)
#include "tst_aboutbox_nogio.moc"
