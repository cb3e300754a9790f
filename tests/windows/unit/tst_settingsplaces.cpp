/*
 * Checks which settings file paths the platform code yields and in what order: the user's
 * application data before the computer's. The table rows feed plain strings to
 * WindowsSettingsFiles, so they need no environment, while a second test sets the real variables
 * and goes through SettingsFiles. The last test ties the hint shown to users to the first path of
 * that same list.
 */
#include "platform/settingsplaces.h"
#include "platform/windows/settingsplaces.h"

#include <QDir>
#include <QTest>

// Where Windows' side looks for the settings files: the user's application
// data, then the computer's.
class TestSettingsPlaces : public QObject
{
    Q_OBJECT
private slots:
    void files_data()
    {
        QTest::addColumn<QString>("appData");
        QTest::addColumn<QString>("programData");
        QTest::addColumn<QStringList>("files");

        QTest::newRow("both") << "/users/u/AppData/Roaming" << "/ProgramData"
                              << QStringList{"/users/u/AppData/Roaming/Tavrel/tavrel.conf",
                                             "/ProgramData/Tavrel/tavrel.conf"};
        // Backslashes come out as forward slashes, and the trailing one after ProgramData must not
        // double the separator before Tavrel.
        QTest::newRow("as Windows writes them") << "C:\\Users\\u\\AppData\\Roaming" << "C:\\ProgramData\\"
                                                << QStringList{"C:/Users/u/AppData/Roaming/Tavrel/tavrel.conf",
                                                               "C:/ProgramData/Tavrel/tavrel.conf"};
        QTest::newRow("user's unset") << "" << "/ProgramData/" << QStringList{"/ProgramData/Tavrel/tavrel.conf"};
        QTest::newRow("computer's unset") << "D:\\Profiles\\u" << "" << QStringList{"D:/Profiles/u/Tavrel/tavrel.conf"};
        // A relative folder adds no entry, and with the other one empty too the expected list is
        // empty.
        QTest::newRow("relative counts as unset") << "Roaming" << "" << QStringList{};
        QTest::newRow("network share") << "\\\\server\\profiles\\u" << ""
                                       << QStringList{"//server/profiles/u/Tavrel/tavrel.conf"};
    }
    void files()
    {
        QFETCH(QString, appData);
        QFETCH(QString, programData);
        QFETCH(QStringList, files);
        QCOMPARE(platform::WindowsSettingsFiles(appData, programData), files);
    }

    // The places come from the environment as it is at each call, the
    // user's variable first.
    void filesFollowTheEnvironment()
    {
        const QByteArray appData = qgetenv("APPDATA");
        const QByteArray programData = qgetenv("PROGRAMDATA");
        qputenv("APPDATA", "C:\\Users\\u\\AppData\\Roaming");
        qputenv("PROGRAMDATA", "C:\\ProgramData");
        const QStringList both = platform::SettingsFiles();
        // Removing only the user's variable between two calls shows that the first result was not
        // cached: the list shrinks from two paths to one.
        qunsetenv("APPDATA");
        const QStringList computers = platform::SettingsFiles();
        // Put back before the comparisons, because a failing QCOMPARE returns from the function at
        // once and would leave the changed values to later tests.
        qputenv("APPDATA", appData);
        qputenv("PROGRAMDATA", programData);
        QCOMPARE(both, (QStringList{"C:/Users/u/AppData/Roaming/Tavrel/tavrel.conf",
                                    "C:/ProgramData/Tavrel/tavrel.conf"}));
        QCOMPARE(computers, QStringList{"C:/ProgramData/Tavrel/tavrel.conf"});
    }

    // The hint names the file the program reads first, as Windows users
    // write its place.
    void hintNamesTheUserFile()
    {
        QString hint = platform::UserSettingsFileHint();
        const QString appData = QStringLiteral("C:\\Users\\u\\AppData\\Roaming");
        QVERIFY2(hint.startsWith(QStringLiteral("%APPDATA%\\")), qPrintable(hint));
        hint.replace(QStringLiteral("%APPDATA%"), appData);
        // With the variable filled in and the separators turned, the hint must equal the first
        // path exactly; value(0) gives an empty string, not an out-of-range access, if the list is
        // empty.
        QCOMPARE(QDir::fromNativeSeparators(hint), platform::WindowsSettingsFiles(appData, {}).value(0));
    }
};

QTEST_GUILESS_MAIN(TestSettingsPlaces)
#include "tst_settingsplaces.moc"
