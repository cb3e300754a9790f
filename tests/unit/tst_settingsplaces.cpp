/*
 * Checks how three environment values become the ordered list of settings files: the user's
 * directory first, then the system ones, each with /tavrel/tavrel.conf added. The table passes the
 * values as arguments, so its rows do not depend on the machine's environment. The last test ties
 * the hint to the first entry of that list.
 */
#include "platform/settingsplaces.h"
#include "platform/unix/settingsplaces.h"

#include <QTest>

// Where Linux's side looks for the settings files: the XDG configuration
// directories, the user's first.
class TestSettingsPlaces : public QObject
{
    Q_OBJECT
private slots:
    void files_data()
    {
        QTest::addColumn<QString>("configHome");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("configDirs");
        QTest::addColumn<QStringList>("files");

        QTest::newRow("defaults") << "" << "/home/u" << ""
                                  << QStringList{"/home/u/.config/tavrel/tavrel.conf", "/etc/xdg/tavrel/tavrel.conf"};
        QTest::newRow("XDG directories")
            << "/cfg" << "/home/u" << "/site:/vendor/"
            << QStringList{"/cfg/tavrel/tavrel.conf", "/site/tavrel/tavrel.conf", "/vendor/tavrel/tavrel.conf"};
        // An entry that is not absolute is skipped by itself, as is the empty one between the two
        // colons; /site stays.
        QTest::newRow("relative entries count as unset")
            << "cfg" << "/home/u" << "etc:/site::rel/x"
            << QStringList{"/home/u/.config/tavrel/tavrel.conf", "/site/tavrel/tavrel.conf"};
        QTest::newRow("only relative system directories")
            << "" << "/home/u" << "a:b" << QStringList{"/home/u/.config/tavrel/tavrel.conf", "/etc/xdg/tavrel/tavrel.conf"};
        // Without a home there is no user entry at all, not a path starting at /.config.
        QTest::newRow("no home") << "" << "" << "" << QStringList{"/etc/xdg/tavrel/tavrel.conf"};
    }
    void files()
    {
        QFETCH(QString, configHome);
        QFETCH(QString, home);
        QFETCH(QString, configDirs);
        QFETCH(QStringList, files);
        QCOMPARE(platform::XdgSettingsFiles(configHome, home, configDirs), files);
    }

    // The hint names the file the program reads first, as Linux users
    // write its place.
    void hintNamesTheUserFile()
    {
        QString hint = platform::UserSettingsFileHint();
        QVERIFY2(hint.startsWith(QStringLiteral("~/")), qPrintable(hint));
        // Opens the ~ up to the home directory used below, so that hint and path can be compared
        // as text.
        hint.replace(0, 1, QStringLiteral("/home/u"));
        QCOMPARE(hint, platform::XdgSettingsFiles({}, QStringLiteral("/home/u"), {}).value(0));
    }
};

QTEST_GUILESS_MAIN(TestSettingsPlaces)
#include "tst_settingsplaces.moc"
