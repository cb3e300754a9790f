#include "app/memo.h"
#include "app/Unit1.h"
#include "platform/Exception.h"
#include "platform/winsock.h"
#include "public_address/httperrors.h"
#include "public_address/NMHTTP.h"
#include "tests/support/formfixture.h"
#include "tests/support/ownprocess.h"

#include <QLineEdit>

// The HTTP client's part in creating the window, and the hidden memo that
// carries the fetched page to Edit10.
class TestHttpStartup : public QObject
{
    Q_OBJECT
private slots:
    void clientEndsItsSocketStartup()
    {
        // Without any other user, the client's own start-up is what lets
        // sockets be made, and it ends with the client. In a process of its
        // own: the socket interface layer's start-up, once made (as the
        // other functions make it), lasts for the whole process.
        if (!RunsInOwnProcess("clientEndsItsSocketStartup"))
            return;
        {
            TNMHTTP client(nullptr);
            const winsock::SOCKET s = winsock::socket(AF_INET, SOCK_STREAM, 0);
            QVERIFY(s != INVALID_SOCKET);
            winsock::closesocket(s);
        }
        QCOMPARE(winsock::socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
        QCOMPARE(winsock::WSAGetLastError(), int(WSANOTINITIALISED));
    }

    void socketStartupFailureFailsTheWindow()
    {
        UnitsStarted units(ProgramUnits());
        units.Start();
        winsock::SetStartupFailureForTesting(WSASYSNOTREADY);
        QString message;
        QString className;
        try {
            TForm1 form;
        } catch (const std::exception &e) {
            message = ExceptionMessage(e);
            className = ExceptionClassName(e);
        }
        winsock::SetStartupFailureForTesting(0);
        QCOMPARE(message, QStringLiteral("Die Initialisierung der Windows-Sockets ist fehlgeschlagen"));
        QCOMPARE(className, QStringLiteral("ESockError"));
        QCOMPARE(FatalStartupText(ESockError(message)).section(QLatin1Char('\n'), 1),
                 QStringLiteral("Die Initialisierung der Windows-Sockets ist fehlgeschlagen."));
    }

    void windowStartsWithTheClientSettings()
    {
        FormFixture f;
        const TNMHTTP &client = *f.Form->NMHTTP1;
        QCOMPARE(client.parent(), f.Form.get());
        QCOMPARE(client.Port, 0);
        QCOMPARE(client.Body, QByteArray("Default.htm"));
        QCOMPARE(client.Header, QByteArray("Head.txt"));
        QVERIFY(client.Proxy.isEmpty());
        QCOMPARE(client.ProxyPort, 0);
        QVERIFY(client.HeaderInfo.Cookie.isEmpty());
        QVERIFY(client.Host.isEmpty());
        QCOMPARE(f.Form->Memo1->Text(), QStringLiteral("Memo1"));
        QCOMPARE(f.Form->Memo1->toPlainText(), QStringLiteral("Memo1"));
    }

    void memoKeepsTextExactly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");
        QTest::newRow("CR LF") << "a\r\nb\r\n" << "a\r\nb\r\n";
        QTest::newRow("bare CR") << "a\rb" << "a\rb";
        QTest::newRow("no-break space") << QStringLiteral("a\u00a0b") << QStringLiteral("a\u00a0b");
        QTest::newRow("cut at NUL") << QString::fromLatin1("1.2\0.3", 6) << "1.2";
        QTest::newRow("empty") << "" << "";
    }
    void memoKeepsTextExactly()
    {
        QFETCH(QString, text);
        TMemo memo(nullptr);
        memo.SetText(text);
        QTEST(memo.Text(), "kept");
        // Shown, it displays the text; reading it back still gives it exactly.
        memo.show();
        QVERIFY(!memo.toPlainText().isNull());
        QTEST(memo.Text(), "kept");
    }

    void memoFollowsTyping()
    {
        TMemo memo(nullptr);
        memo.SetText(QStringLiteral("x\r\ny"));
        memo.show();
        memo.setPlainText(QStringLiteral("typed"));
        QCOMPARE(memo.Text(), QStringLiteral("typed"));
    }
};

TAVREL_GUI_TEST_MAIN(TestHttpStartup)
#include "tst_httpstartup.moc"
