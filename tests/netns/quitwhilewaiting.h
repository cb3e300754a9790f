#pragma once

// Runs tavrel_quit_while_waiting (quit_while_waiting.cpp), which closes the
// window with "&Beenden" while a wait of many seconds is under way, and
// checks that the program ended at once: within 30 s of saying "quit",
// with exit code 0 and no sanitizer report. Use it in a test function.

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

inline void ExpectQuitWhileWaiting(const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess program;
    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(QUIT_WHILE_WAITING_PROGRAM), {});
    QVERIFY(program.waitForStarted());
    QElapsedTimer sinceQuit;
    QByteArray out;
    while (!out.contains("quit\n")) {
        QVERIFY2(program.state() == QProcess::Running || program.bytesAvailable() > 0,
                 program.readAllStandardError().constData());
        program.waitForReadyRead(1000);
        out += program.readAllStandardOutput();
        if (out.contains("quit\n"))
            sinceQuit.start();
        QVERIFY2(!out.contains("not waiting"), out.constData());
    }
    QVERIFY(program.waitForFinished(30000));
    const QByteArray errors = program.readAllStandardError();
    QVERIFY2(sinceQuit.elapsed() < 30000, qPrintable(QString::number(sinceQuit.elapsed())));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == 0, errors.constData());
    QVERIFY2(!errors.contains("Sanitizer"), errors.constData());
}
