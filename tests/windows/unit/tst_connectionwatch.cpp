#include "platform/connection.h"

#include <QSignalSpy>
#include <QTest>

// The connection state on Windows' side: WinInet's answer, read again when
// the IP helper announces a change. Wine takes the registrations without a
// handle and never announces anything; there the route tables are looked at
// every 2 s instead.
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

    // Where nothing is announced (Wine's stand-ins), the route tables are
    // looked at every 2 s and the state read only when they changed: with
    // the routes as they are, no reading follows the first. Where the
    // system announces (Windows itself), nothing runs either.
    void readsNothingMoreWhileTheRoutesStay()
    {
        platform::TConnectionWatch watch(nullptr);
        QSignalSpy changed(&watch, &platform::TConnectionWatch::Changed);
        QTRY_COMPARE(changed.count(), 1);
        QTest::qWait(4500); // two looks at the route tables
        QCOMPARE(changed.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestConnectionWatch)
#include "tst_connectionwatch.moc"
