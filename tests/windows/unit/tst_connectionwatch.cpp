#include "platform/connection.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

// The connection state on Windows' side: WinInet's answer, read again when
// the IP helper announces a change. Wine takes the registrations without a
// handle and never announces anything; there the state is read every 2 s.
class TestConnectionWatch : public QObject
{
    Q_OBJECT
private slots:
    // The first reading comes from the event loop, never from the
    // constructor, and the state can be read then.
    void firstReadingComesFromTheEventLoop()
    {
        platform::TConnectionWatch watch(nullptr);
        QSignalSpy changed(&watch, &platform::TConnectionWatch::Changed);
        QCOMPARE(changed.count(), 0);
        QTRY_COMPARE(changed.count(), 1);
        (void)platform::InternetConnected();
    }

    // Where nothing is announced, the state is read again and again: every
    // 2 s under Wine's stand-ins, at each try to register where there are
    // none. Where the system announces (Windows itself), nothing runs.
    void readsAgainWhereNothingIsAnnounced()
    {
        platform::TConnectionWatch watch(nullptr);
        QSignalSpy changed(&watch, &platform::TConnectionWatch::Changed);
        QTRY_COMPARE(changed.count(), 1);
        if (watch.Watching()) {
            QTest::qWait(3000);
            QCOMPARE(changed.count(), 1);
            return;
        }
        // Generous bounds: a slow machine may be late, never early.
        QElapsedTimer since;
        since.start();
        QVERIFY(changed.wait(30000));
        QVERIFY2(since.elapsed() >= 900, qPrintable(QString::number(since.elapsed())));
        QVERIFY(changed.wait(30000));
    }
};

QTEST_GUILESS_MAIN(TestConnectionWatch)
#include "tst_connectionwatch.moc"
