#include <QProcess>
#include <QRegularExpression>
#include <QTest>

// A start-up step that fails ends the program before its window is shown.
class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void failingUnitShowsTheFatalBoxAndExitsWithOne()
    {
        QProcess program;
        program.start(QStringLiteral(FAILING_START_PROGRAM), {});
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);

        const QString out = QString::fromUtf8(program.readAllStandardOutput());
        const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The first unit started and gets its exit step after the box; the
        // failing one and those after it never count as started.
        QCOMPARE(lines.value(0), QStringLiteral("start: first"));
        QVERIFY2(QRegularExpression(QStringLiteral(
                     "^fatal: Exception Exception in Modul tavrel_failing_start bei [0-9A-F]{8}\\.$"))
                     .match(lines.value(1))
                     .hasMatch(),
                 qPrintable(out));
        QCOMPARE(lines.value(2), QStringLiteral("Winsock Initialization Error."));
        QCOMPARE(lines.value(3), QStringLiteral("end: first"));
        QVERIFY(!out.contains(QStringLiteral("never")));
        QVERIFY(!out.contains(QStringLiteral("end: failing")));
        QCOMPARE(lines.size(), 4);
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
