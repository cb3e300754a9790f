#pragma once

#include "app/memo.h"
#include "app/regional.h"

#include <QMainWindow>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>

class QAction;
class QLineEdit;
class QMenuBar;
class QPlainTextEdit;
class TGroupBox;
class TLineList;
class TLocalIPLookup;
class TlxButton;
class TNMHTTP;
class TPing;
class TStatusBar;
class TStunClient;
class TWinshoeLookup;
class WaitCursor;

namespace platform {
class TBackgroundCall;
class TConnectionWatch;
class TSecondTimer;
} // namespace platform

// The main window: six tool groups, the status bar and the menu. Its
// handlers are named after the control and event that call them.
class TForm1 : public QMainWindow
{
    Q_OBJECT
public:
    // Sizes and positions are designed for Arial 12 px, whose line Windows
    // measures as 15 pixels and Qt, for the metric-identical Liberation Sans,
    // as 14. Where the window font measures otherwise, the layout is scaled
    // in proportion.
    static constexpr int DesignLineHeight = 14;
    static constexpr int ClientWidth = 399;
    static constexpr int ClientHeight = 364;

    TForm1();
    ~TForm1() override;

    // Shows the window at the centre of the screen with the caret in editIP.
    void ShowCentered();
    // Whether a tool waits for its name lookup's or its adapter's answer.
    bool Waiting() const;
    double Scale() const { return FScale; }

    // Tool groups and their controls.
    TGroupBox *GroupBox1 = nullptr;
    TGroupBox *GroupBox2 = nullptr;
    TGroupBox *GroupBox3 = nullptr;
    TGroupBox *GroupBox4 = nullptr;
    TGroupBox *GroupBox5 = nullptr;
    TGroupBox *GroupBoxping = nullptr;
    QLineEdit *editIP = nullptr;
    TlxButton *lxButton1 = nullptr;
    QLineEdit *editHost = nullptr;
    TlxButton *lxButton2 = nullptr;
    QLineEdit *Edit1 = nullptr;
    TlxButton *lxButton3 = nullptr;
    QLineEdit *iphinter = nullptr;
    TlxButton *lxButton4 = nullptr;
    QLineEdit *Edit10 = nullptr;
    TlxButton *lxButton6 = nullptr;
    QLineEdit *edt_hostname = nullptr;
    TLineList *mem_out = nullptr;
    TlxButton *xping = nullptr;
    TlxButton *xpingstop = nullptr;

    // Controls on the window itself.
    TStatusBar *StatusBar1 = nullptr;
    TMemo *Memo1 = nullptr;
    QMenuBar *MainMenu1 = nullptr;
    QAction *Beenden1 = nullptr;
    QAction *Info1 = nullptr;

    // Non-visual components.
    // The status bar's: Timer1 at each turn of the second, Timer2 when the
    // kernel announces a change of links, addresses or routes; both once as
    // soon as the event loop runs.
    platform::TSecondTimer *Timer1 = nullptr;
    platform::TConnectionWatch *Timer2 = nullptr;
    QTimer *Timer = nullptr; // the continuous ping's, once a second

    TPing *Ping = nullptr;
    TNMHTTP *NMHTTP1 = nullptr;
    // Asks STUN servers where no web service is set up.
    TStunClient *StunClient1 = nullptr;
    // Where the public-address group asks when no settings file says
    // otherwise: the build's choices, changed only by tests.
    QString BuiltInServiceHost;
    QString BuiltInStunServers;

    // Handlers.
    void FormCreate(QObject *Sender);
    void lxButton1Click(QObject *Sender);
    void lxButton2Click(QObject *Sender);
    void lxButton3Click(QObject *Sender);
    void lxButton4Click(QObject *Sender);
    void lxButton6Click(QObject *Sender);
    void xpingClick(QObject *Sender);
    void xpingstopClick(QObject *Sender);
    void TimerTimer(QObject *Sender);
    void PingPing(QObject *Sender, std::int32_t status, std::int32_t ip, std::int32_t roundtime);
    void Timer1Timer(QObject *Sender);
    void Timer2Timer(QObject *Sender);
    void Beenden1Click(QObject *Sender);
    void Info1Click(QObject *Sender);

signals:
    // The window was closed (menu, title bar or the system's close key).
    void Closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int S(int designPixels) const;
    void BuildControls(QWidget *client);
    void BuildMenu();
    void BuildComponents();
    void WireEvents();
    // The ping's tallies as the tooltip and description of mem_out.
    void ShowPingSummary();
    // The clock's panel as wide as the regional time format needs.
    void FitClockPanel();
    // The name tools' answers, once their lookups are done.
    void ShowIPToHost(const TWinshoeLookup &question);
    void ShowHostToIP(const TWinshoeLookup &question);
    void ShowLocalIP(const TLocalIPLookup &lookup);
    // The public address's answers, from the web service or STUN.
    void ShowFetchedAddress();
    void ShowFetchedBody();
    void ShowStunAnswer(std::optional<quint32> address);

    double FScale = 1.0;

    // Regional formats of the status bar, read at start and again when the
    // system announces a change.
    TRegionalFormats FRegionalFormats;

    // The name tools' questions while their lookups run: a tool whose
    // question is out starts nothing new. Going with the window, they are
    // abandoned and their threads end alone.
    std::unique_ptr<TWinshoeLookup> FIPToHost;
    std::unique_ptr<TWinshoeLookup> FHostToIP;
    std::unique_ptr<WaitCursor> FHostToIPCursor;
    std::unique_ptr<TLocalIPLookup> FLocalIP;
    std::unique_ptr<platform::TBackgroundCall> FMacAddress;
    // A ping tick came while the last one's work was still under way: it
    // is made up as soon as that is over, as a tick held up would be.
    bool FPingTickDue = false;
};

// Examples that the input hints offer: a host name for "Host to IP", an
// address for the tools that take one ("IP to Host", "Ping").
inline constexpr QLatin1StringView ExampleHostName{"www.example.com"};
inline constexpr QLatin1StringView ExampleIPAddress{"192.168.0.1"};

// Is the computer connected to a network that could reach the Internet?
bool IsOnline();

// The hint for an empty address field ("IP to Host" and "Ping").
QString AddressHint();

// Numbers the result lines of the continuous ping.
extern std::int32_t PingCount;

// The main window, while the program runs.
extern TForm1 *Form1;
