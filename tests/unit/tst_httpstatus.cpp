/*
 * Checks what the client decides from a status number, a redirect target and a socket error
 * number. StatusAction says whether to redirect and KeepsCookie whether the cookie counts, two
 * answers that differ for some statuses; RedirectUrl turns a target into the next URL or throws.
 * SockErrorText words an error number, and ESockError carries the same wording as an Exception.
 * Each row passes its own values in, so no test builds on the result of another.
 */
#include "platform/Exception.h"
#include "public_address/httperrors.h"
#include "public_address/httpstatus.h"

#include <QTest>

// What each status means for the fetch, where a redirect leads, and the
// client's socket error texts.
class TestHttpStatus : public QObject
{
    Q_OBJECT
private slots:
    void action_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("redirect");
        QTest::addColumn<bool>("keepsCookie");
        // Redirects are 300 to 302, while the cookie rule reaches further: 303, 304, 307 and 398
        // keep it without a redirect. 299 and 399 lie just outside that range.
        const struct { int status; bool redirect; bool cookie; } rows[] = {
            {-1, false, false}, {0, false, false},    {200, false, false}, {298, false, false},
            {299, false, false}, {300, true, true},   {301, true, true},   {302, true, true},
            {303, false, true},  {304, false, true},  {307, false, true},  {398, false, true},
            {399, false, false}, {400, false, false}, {404, false, false}, {500, false, false},
            {2147483647, false, false},
        };
        for (const auto &row : rows)
            QTest::addRow("%d", row.status) << row.status << row.redirect << row.cookie;
    }
    void action()
    {
        QFETCH(int, status);
        QFETCH(bool, redirect);
        QCOMPARE(StatusAction(status) == TStatusAction::Redirect, redirect);
        QTEST(KeepsCookie(status), "keepsCookie");
    }

    void redirectUrl_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("url");
        QTest::newRow("absolute") << QByteArray("http://b.example/x") << QByteArray("http://b.example/x");
        QTest::newRow("path") << QByteArray("/x/y") << QByteArray("/x/y");
        QTest::newRow("name on the same host") << QByteArray("page.php")
                                               << QByteArray("http://a.example/page.php");
        QTest::newRow("none") << QByteArray() << QByteArray();
        // Where char is signed, 0xE4 is negative, so a bare test for values below 0x20 would take
        // it for a control character.
        QTest::newRow("blank and high bytes pass") << QByteArray(" /a b\xe4") << QByteArray(" /a b\xe4");
    }
    void redirectUrl()
    {
        QFETCH(QByteArray, target);
        QTEST(RedirectUrl(target, "a.example"), "url");
    }

    void controlCharactersInTargets_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("CR") << QByteArray("/a\rHost: evil");
        QTest::newRow("LF") << QByteArray("/a\nX: y");
        // Length 4 keeps the NUL and the b, which a plain literal would cut off.
        QTest::newRow("NUL") << QByteArray("/a\0b", 4);
        QTest::newRow("tab") << QByteArray("/a\tb");
        QTest::newRow("ESC") << QByteArray("/a\x1b");
        QTest::newRow("DEL") << QByteArray("/a\x7f");
        // A target without a slash would get the host put in front, yet it must still be refused.
        QTest::newRow("only CR, no slash") << QByteArray("\r");
    }
    void controlCharactersInTargets()
    {
        QFETCH(QByteArray, target);
        QVERIFY(HasControlCharacters(target));
        try {
            RedirectUrl(target, "a.example");
            QFAIL("no exception");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), QStringLiteral("Ungültiges Weiterleitungsziel"));
        }
    }

    void sockErrorText_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("text");
        QTest::newRow("refused") << 10061 << "10061:Connection refused";
        QTest::newRow("reset") << 10054 << "10054:Connection reset by peer";
        QTest::newRow("timed out") << 10060 << "10060:Connection timed out";
        QTest::newRow("host not found") << 11001 << "11001:Host not found";
        QTest::newRow("not initialised") << 10093 << "10093:Winsock not initialized";
        // Unlisted numbers, 0 and negatives included, give a fallback text that ends with the
        // number instead of starting with it.
        QTest::newRow("unknown") << 10005 << "Unbekannte Fehlernummer 10005";
        QTest::newRow("zero") << 0 << "Unbekannte Fehlernummer 0";
        QTest::newRow("negative") << -1 << "Unbekannte Fehlernummer -1";
    }
    void sockErrorText()
    {
        QFETCH(int, number);
        QTEST(SockErrorText(number), "text");
        const ESockError e(number);
        QTEST(e.Message(), "text");
        const Exception &base = e; // the client's errors are the run time's
        QTEST(base.Message(), "text");
    }
};

QTEST_APPLESS_MAIN(TestHttpStatus)
#include "tst_httpstatus.moc"
