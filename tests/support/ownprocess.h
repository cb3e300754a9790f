#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

// For a test function that changes its process for good (loads a library
// that stays, ends a start-up that lasts for the process, quits the
// application's loops): it runs in a child process of its own, the same
// test program with only that function, so that it passes whatever ran
// before it and leaves nothing behind for what runs after it.
//
//   void f() { if (!RunsInOwnProcess("f")) return; ...the checks... }
//
// In the test's own process this starts the child, waits for it and fails
// the function with the child's output when the child fails; it returns
// false. In the child it returns true, and the function goes on.
inline bool RunsInOwnProcess(const char *function)
{
    static const char Variable[] = "TAVREL_TEST_OWN_PROCESS";
    if (qgetenv(Variable) == function)
        return true;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(Variable), QString::fromLatin1(function));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(function)});
    if (!child.waitForStarted()) {
        QTest::qFail("the child process did not start", __FILE__, __LINE__);
        return false;
    }
    const bool ended = child.waitForFinished(240000);
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    const QByteArray output = child.readAll();
    if (!ended || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        QTest::qFail(("in a process of its own:\n" + output).constData(), __FILE__, __LINE__);
    return false;
}
