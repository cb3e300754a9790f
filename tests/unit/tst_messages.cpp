/*
 * Pins down the texts shown for errors and the title derived from a program path. The table-driven
 * tests run once per row of their _data function, while the others build their input in place. The
 * fatal text joins class name, title, address and message, and ends the message by the same period
 * rule that exceptionText checks.
 */
#include "app/messages.h"
#include "platform/Exception.h"
#include "platform/moduleaddress.h"

#include <QTest>

#include <stdexcept>

class TestMessages : public QObject
{
    Q_OBJECT
private slots:
    void exceptionText_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Host not found" << "Host not found.";
        QTest::newRow("period") << "Host not found." << "Host not found.";
        QTest::newRow("digit") << "Socket Error # 10061" << "Socket Error # 10061.";
        // The rows fit a comparison of the last character with the period by code, not a test for
        // punctuation: ':' (0x3A) and '?' (0x3F) lie above '.' (0x2E) and get one, while '!'
        // (0x21), ')' (0x29) and ',' (0x2C) lie below and do not.
        QTest::newRow("colon") << "Fehler:" << "Fehler:.";
        QTest::newRow("question") << "Warum?" << "Warum?.";
        QTest::newRow("exclamation") << "Halt!" << "Halt!";
        QTest::newRow("parenthesis") << "(leer)" << "(leer)";
        QTest::newRow("comma") << "a," << "a,";
        QTest::newRow("line break") << "Socket Error #10005\r\n" << "Socket Error #10005\r\n";
        QTest::newRow("blank") << "Operation would block. " << "Operation would block. ";
        QTest::newRow("non-ascii") << QString::fromUtf8("Grüße") << QString::fromUtf8("Grüße.");
        // With no last character to look at, nothing is added.
        QTest::newRow("empty") << "" << "";
    }
    void exceptionText()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(ExceptionDisplayText(message), shown);
    }

    void applicationTitle_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("plain") << "/usr/bin/tavrel" << "tavrel";
        QTest::newRow("capitals") << "/opt/TAVREL" << "Tavrel";
        // The first letter stays as it is and only the rest is lowered.
        QTest::newRow("first kept") << "/opt/tAVREL" << "tavrel";
        QTest::newRow("cut at first period") << "/x/Tavrel.Tool.exe" << "Tavrel";
        // The directory has to go before the cut at the period, or the one in "a.b" would end the
        // title.
        QTest::newRow("directory with period") << "/a.b/Net" << "Net";
    }
    void applicationTitle()
    {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(ApplicationTitle(path), title);
    }

    void fatalText()
    {
        // The address is padded to eight upper-case digits, and a message that already ends in a
        // period gets no second one.
        QCOMPARE(FatalStartupText(QStringLiteral("Exception"), QStringLiteral("tavrel"), 0x1a2b3c,
                                  QStringLiteral("Winsock Initialization Error.")),
                 QStringLiteral("Exception Exception in Modul tavrel bei 001A2B3C.\n"
                                "Winsock Initialization Error."));
        QCOMPARE(FatalStartupText(QStringLiteral("ESockError"), QStringLiteral("tavrel"), 0xABCDEF01,
                                  QStringLiteral("Die Initialisierung der Windows-Sockets ist fehlgeschlagen")),
                 QStringLiteral("Exception ESockError in Modul tavrel bei ABCDEF01.\n"
                                "Die Initialisierung der Windows-Sockets ist fehlgeschlagen."));
        QCOMPARE(FatalStartupText(QStringLiteral("Exception"), QStringLiteral("tavrel"), 0, QString()),
                 QStringLiteral("Exception Exception in Modul tavrel bei 00000000.\n"));
    }

    void ourExceptionsKnowTheirClassAndAddress()
    {
        try {
            throw Exception(QStringLiteral("Winsock Initialization Error."));
        } catch (const std::exception &e) {
            QCOMPARE(ExceptionClassName(e), QStringLiteral("Exception"));
            QCOMPARE(ExceptionMessage(e), QStringLiteral("Winsock Initialization Error."));
            // A cast to a reference throws std::bad_cast when the type does not fit, so a wrong
            // type cannot pass unnoticed.
            const auto &own = dynamic_cast<const Exception &>(e);
            QVERIFY(own.RaiseAddress() != nullptr);
            // Inside this executable, so its offset from the module start is small.
            const quintptr offset = ModuleRelativeAddress(own.RaiseAddress());
            QVERIFY(offset > 0 && offset < 0x10000000);
        }
        // A foreign exception keeps its namespace in the class name, and its message comes back
        // without an added period.
        const std::runtime_error other("plain");
        QCOMPARE(ExceptionClassName(other), QStringLiteral("std::runtime_error"));
        QCOMPARE(ExceptionMessage(other), QStringLiteral("plain"));
    }
};

QTEST_GUILESS_MAIN(TestMessages)
#include "tst_messages.moc"
