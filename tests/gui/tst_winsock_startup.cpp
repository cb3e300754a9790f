#include "app/startup.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

// The socket interface object is the program's first unit; when the socket
// library will not start, the program ends with the fatal box.
class TestWinsockStartup : public QObject
{
    Q_OBJECT
private slots:
    void socketInterfaceIsTheFirstUnit()
    {
        const std::vector<UnitStep> units = ProgramUnits();
        QVERIFY(units.size() >= 2);
        QCOMPARE(units[0].name, std::string("WinsockIntf"));
        QCOMPARE(units[1].name, std::string("ip_misc"));
    }

    void libraryThatWillNotStartIsFatal()
    {
        QProcess program;
        program.start(QStringLiteral(WINSOCK_FAILING_START_PROGRAM), {});
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        const QString out = QString::fromUtf8(program.readAllStandardOutput());
        const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(QRegularExpression(QStringLiteral(
                     "^fatal: Exception Exception in Modul tavrel_winsock_failing_start bei [0-9A-F]{8}\\.$"))
                     .match(lines.value(0))
                     .hasMatch(),
                 qPrintable(out));
        QCOMPARE(lines.value(1), QStringLiteral("Winsock Initialization Error."));
    }
};

QTEST_GUILESS_MAIN(TestWinsockStartup)
#include "tst_winsock_startup.moc"
