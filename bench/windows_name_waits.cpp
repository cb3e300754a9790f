// How quickly the Windows build's window answers under Wine while each name
// tool waits on a DNS server that never answers (the C library's default:
// 5 s, two tries): answerprobe.exe sends it WM_NULL by SendMessageTimeout
// every 50 ms from a process of its own, until the error box is up; with the
// window idle beside it. Each kind in a newly started program, DNS made
// silent once its window is up (Wine's own start-up waits on DNS too).
//
// Environment: BENCH_TAVREL_EXE, the staged tavrel.exe (scripts/build-windows).
#include "tests/netns/silentdns.h"
#include "tests/support/netns.h"
#include "tests/windows/probeprocess.h"
#include "tests/windows/screen.h"
#include "tests/windows/tavrelwindow.h"
#include "tests/windows/wineprefix.h"
#include "tests/windows/xserver.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

using Control = TTavrelWindow::Control;

namespace {

const QString Title = QStringLiteral("Tavrel 1.4");

bool Prepare(QString *whyNot)
{
    if (!QFileInfo(qEnvironmentVariable("BENCH_TAVREL_EXE")).isFile()) {
        *whyNot = QStringLiteral("BENCH_TAVREL_EXE names no program");
        return false;
    }
    return netns::EnterPrivateNamespaces(whyNot);
}

} // namespace

class Bench : public QObject
{
    Q_OBJECT

    std::unique_ptr<TXServer> FX;
    std::unique_ptr<TScreen> FScreen;
    std::unique_ptr<TWinePrefix> FPrefix;
    std::unique_ptr<QProcess> FProgram;

    std::optional<TTavrelWindow> Start()
    {
        const QFileInfo exe(qEnvironmentVariable("BENCH_TAVREL_EXE"));
        FProgram = FPrefix->Start({exe.absoluteFilePath()}, exe.absolutePath());
        const unsigned long id = FScreen->FindWindow(QStringLiteral("^Tavrel 1\\.4$"), 90000);
        if (id == 0)
            return std::nullopt;
        // Start-up is not what is measured.
        QTest::qWait(5000);
        return TTavrelWindow(*FScreen, id);
    }

    void Stop()
    {
        FProgram->kill();
        FProgram->waitForFinished(30000);
    }

    static void Print(const char *what, const TProbeProcess::TResult &r, int questions)
    {
        std::printf("%-12s worst %7.1f ms, median %5.2f ms, %4d answers over %5.1f s, %d timed out, "
                    "%d hung, %d DNS questions\n",
                    what, r.WorstMs, r.MedianMs, r.Answers, r.Seconds, r.Timeouts, r.Hung, questions);
        std::fflush(stdout);
    }

private slots:
    void initTestCase()
    {
        netns::SetHosts("127.0.0.1 localhost\n");
        FX = std::make_unique<TXServer>(1024, 768);
        QVERIFY(FX->Running());
        FScreen = std::make_unique<TScreen>(FX->Display());
        FPrefix = std::make_unique<TWinePrefix>(netns::ScratchDir() + QStringLiteral("/wine"), FX->Display());
        QString whyNot;
        QVERIFY2(FPrefix->Create(&whyNot), qPrintable(whyNot));
    }

    void run()
    {
        silentdns::Server dns;
        QVERIFY(dns.Listening());
        {
            const auto w = Start();
            QVERIFY(w);
            silentdns::Use();
            TProbeProcess probe(*FPrefix, QStringLiteral(ANSWER_PROBE), Title, 5);
            QVERIFY2(probe.WaitProbing(), qPrintable(probe.Output()));
            const auto r = probe.WaitResult(60000);
            QVERIFY2(r, qPrintable(probe.Output()));
            Print("idle", *r, int(dns.TakeQuestions().size()));
            Stop();
        }
        const struct {
            const char *name;
            Control field;
            Control button;
            const char *typed;
        } kinds[] = {
            {"Host to IP", Control::editHost, Control::lxButton2, "slow.tavrel.test"},
            {"IP to Host", Control::editIP, Control::lxButton1, "10.9.8.7"},
            // No box at its end: probed as long as the others waited.
            {"Lokale IP", Control::Edit1, Control::lxButton3, nullptr},
        };
        for (const auto &kind : kinds) {
            netns::UseHostsFileOnly();
            const auto w = Start();
            QVERIFY(w);
            silentdns::Use();
            if (kind.typed) {
                w->Fill(kind.field, QString::fromLatin1(kind.typed));
                QTest::qWait(1000);
            }
            dns.TakeQuestions();
            TProbeProcess probe(*FPrefix, QStringLiteral(ANSWER_PROBE), Title, kind.typed ? 120 : 11,
                                kind.typed ? QStringLiteral("Tavrel") : QString());
            QVERIFY2(probe.WaitProbing(), qPrintable(probe.Output()));
            w->Click(kind.button);
            const auto r = probe.WaitResult(180000);
            QVERIFY2(r, qPrintable(probe.Output()));
            Print(kind.name, *r, int(dns.TakeQuestions().size()));
            Stop();
        }
    }

    void cleanupTestCase()
    {
        FPrefix.reset();
        FScreen.reset();
        FX.reset();
    }
};

TAVREL_PREPARED_TEST_MAIN(Bench, Prepare, QCoreApplication)
#include "windows_name_waits.moc"
