/*
 * Builds the main window in code and connects its controls, timers and network components to the
 * handlers that do the work. The constructor fixes the scale first, then creates the controls, the
 * menu and the components, and only then wires them, because the wiring uses the finished objects.
 * From there on control runs from a signal through CallHandler into a handler of the window. The
 * ping is the exception in part: its engine calls back directly, and its Idle signal makes up a
 * tick that came while it was busy. Closing the window ends the public address's search and emits
 * Closed.
 */
#include "app/Unit1.h"

#include "app/groupbox.h"
#include "app/linelist.h"
#include "app/lxbutton.h"
#include "app/memo.h"
#include "app/messages.h"
#include "app/statusbar.h"
#include "app/Unit2.h"
#include "app/waitcursor.h"
#include "app/xpmenu.h"
#include "generated/tavrel_settings.h"
#include "lookup/localip.h"
#include "lookup/Winshoes.h"
#include "ping/icmp.h"
#include "platform/backgroundcall.h"
#include "platform/connection.h"
#include "platform/secondtimer.h"
#include "public_address/NMHTTP.h"
#include "public_address/stunclient.h"

#include <QAction>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

#include <climits>

// The constructor does not set this pointer; it stays null until the code that creates the window
// assigns it.
TForm1 *Form1 = nullptr;

namespace {

const QColor GroupColor(240, 240, 240); // F0F0F0

QFont WindowFont()
{
    QFont font(QStringLiteral("Arial"));
    // A size in pixels, not points, keeps the text in step with the pixel layout whatever the
    // screen's resolution setting.
    font.setPixelSize(12);
    font.setStyleStrategy(QFont::PreferMatch);
    return font;
}

QLineEdit *NewEdit(const QString &name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    // No length limit of its own, as the classic edit field has none.
    edit->setMaxLength(INT_MAX);
    return edit;
}

} // namespace

TForm1::TForm1()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Tavrel 1.4"));
    // CustomizeWindowHint switches off the default title bar, so only the parts listed here
    // appear. There is no maximise button, in keeping with the fixed size set below.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(WindowFont());
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    const int lineHeight = QFontMetrics(font()).height();
    FScale = lineHeight > 0 && lineHeight != DesignLineHeight
                 ? static_cast<double>(lineHeight) / DesignLineHeight
                 : 1.0;

    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setFixedSize(S(ClientWidth), S(ClientHeight));
    client->setAutoFillBackground(true);
    setCentralWidget(client);

    // The order matters: WireEvents dereferences the buttons, actions, timers and Ping, which are
    // null until the three build steps have run.
    BuildControls(client);
    BuildMenu();
    BuildComponents();
    WireEvents();
    ApplyXPMenuSkin(*this);

    adjustSize();
    // Taken after the menu bar is in place, so the size hint covers the menu as well as the fixed
    // client area.
    setFixedSize(sizeHint());

    // Called directly, not by a signal. It writes the first texts and the clock's width into
    // StatusBar1, so the controls must exist by now.
    FormCreate(this);
}

// Defined here and not in the header, where the lookup types held by unique_ptr are only declared:
// deleting them needs their full definitions.
TForm1::~TForm1() = default;

bool TForm1::Waiting() const
{
    // Each of the four pointers is set only while its question is out, so non-null means waiting.
    // The public address's search counts too; a running ping does not.
    return FIPToHost || FHostToIP || FLocalIP || FMacAddress || NMHTTP1->Busy() || StunClient1->Busy();
}

int TForm1::S(int designPixels) const { return qRound(designPixels * FScale); }

void TForm1::BuildControls(QWidget *client)
{
    // The box is passed as a reference to the pointer, so the call fills the window's own member.
    auto group = [&](TGroupBox *&box, const char *name, const QString &caption, int left, int top,
                     int height) {
        box = new TGroupBox(caption, GroupColor, client);
        box->setObjectName(QString::fromLatin1(name));
        box->setGeometry(S(left), S(top), S(185), S(height));
    };
    // Two columns: the left one ends at 11 + 185 = 196, seven pixels before the right one starts
    // at 203. Both end at the same height, 265 + 73 = 89 + 249 = 338.
    group(GroupBox1, "GroupBox1", QStringLiteral("IP to Host"), 11, 9, 73);
    group(GroupBox2, "GroupBox2", QStringLiteral("Host to IP"), 11, 89, 73);
    group(GroupBox3, "GroupBox3", QStringLiteral("Lokale IP"), 11, 177, 73);
    group(GroupBox4, "GroupBox4", QStringLiteral("Mac-Adresse"), 11, 265, 73);
    group(GroupBox5, "GroupBox5", QStringLiteral("IP Adresse hinter router/proxy"), 203, 9, 73);
    group(GroupBoxping, "GroupBoxping", QStringLiteral("Ping"), 203, 89, 249);

    auto edit = [&](QLineEdit *&field, const char *name, TGroupBox *box, int left) {
        field = NewEdit(QString::fromLatin1(name), box);
        // Positions count from the corner of the group box, the field's parent, not from the
        // window's.
        field->setGeometry(S(left), S(21), S(168), S(23));
    };
    auto button = [&](TlxButton *&btn, const char *name, const QString &caption, TGroupBox *box,
                      int left, int top) {
        btn = new TlxButton(caption, box);
        btn->setObjectName(QString::fromLatin1(name));
        btn->setGeometry(S(left), S(top), S(65), S(20));
    };
    edit(editIP, "editIP", GroupBox1, 9);
    button(lxButton1, "lxButton1", QStringLiteral("OK"), GroupBox1, 104, 45);
    edit(editHost, "editHost", GroupBox2, 9);
    button(lxButton2, "lxButton2", QStringLiteral("OK"), GroupBox2, 104, 45);
    edit(Edit1, "Edit1", GroupBox3, 9);
    button(lxButton3, "lxButton3", QStringLiteral("OK"), GroupBox3, 104, 45);
    edit(iphinter, "iphinter", GroupBox4, 9);
    button(lxButton4, "lxButton4", QStringLiteral("OK"), GroupBox4, 104, 45);
    edit(Edit10, "Edit10", GroupBox5, 9);
    button(lxButton6, "lxButton6", QStringLiteral("OK"), GroupBox5, 104, 45);
    edit(edt_hostname, "edt_hostname", GroupBoxping, 8);

    mem_out = new TLineList(GroupBoxping);
    mem_out->setObjectName(QStringLiteral("mem_out"));
    mem_out->setGeometry(S(9), S(56), S(168), S(145));
    mem_out->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mem_out->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mem_out->setFont(WindowFont());
    button(xping, "xping", QStringLiteral("Start"), GroupBoxping, 32, 221);
    button(xpingstop, "xpingstop", QStringLiteral("Stop"), GroupBoxping, 104, 221);

    StatusBar1 = new TStatusBar({S(50), S(70), S(70)}, client);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    // Sits flush with the bottom edge: 348 + 16 = 364, the ClientHeight. Change them together.
    StatusBar1->setGeometry(0, S(348), S(399), S(16));

    // Never shown: it only carries the fetched page's text on its way to Edit10.
    Memo1 = new TMemo(client);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(S(56), S(576), S(945), S(89));
    Memo1->setPlainText(QStringLiteral("Memo1"));
    Memo1->setFocusPolicy(Qt::NoFocus);
    Memo1->setVisible(false);

    // The window's tab order, group by group. Tab stops only at the seven
    // text controls, but the buttons keep their places in the chain: after a
    // click has given one the focus, Tab and Shift+Tab move on from there.
    const QList<QWidget *> tabOrder = {editIP,   lxButton1,  lxButton2, editHost,     lxButton3,
                                       Edit1,    lxButton4,  iphinter,  lxButton6,    Edit10,
                                       xping,    xpingstop,  edt_hostname, mem_out};
    // The remainder closes the ring: for the last of the 14 entries, (13 + 1) % 14 is 0, so editIP
    // follows mem_out.
    for (qsizetype i = 0; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i], tabOrder[(i + 1) % tabOrder.size()]);
}

void TForm1::BuildMenu()
{
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    // Keeps the menu inside the window even on desktops with a global menu bar.
    MainMenu1->setNativeMenuBar(false);
    Beenden1 = MainMenu1->addAction(QStringLiteral("&Beenden"));
    Beenden1->setObjectName(QStringLiteral("Beenden1"));
    Info1 = MainMenu1->addAction(QStringLiteral("&Info"));
    Info1->setObjectName(QStringLiteral("Info1"));
    setMenuBar(MainMenu1);
}

void TForm1::BuildComponents()
{
    Timer1 = new platform::TSecondTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer2 = new platform::TConnectionWatch(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    // Precise: the first request leaves one interval after Start.
    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    // Only configured here; xpingClick starts it and xpingstopClick stops it.
    Timer->setInterval(1000);
    Timer->setTimerType(Qt::PreciseTimer);

    Ping = new TPing(this);
    Ping->setObjectName(QStringLiteral("Ping"));
    Ping->SetTimeout(5000);

    NMHTTP1 = new TNMHTTP(this);
    NMHTTP1->setObjectName(QStringLiteral("NMHTTP1"));
    StunClient1 = new TStunClient(this);
    StunClient1->setObjectName(QStringLiteral("StunClient1"));
    BuiltInServiceHost = QString::fromUtf8(PublicAddressServiceHost);
    BuiltInStunServers = QString::fromUtf8(PublicAddressStunServers);
}

void TForm1::WireEvents()
{
    auto onClick = [this](TlxButton *button, void (TForm1::*handler)(QObject *)) {
        // Button and handler are captured by value, because the connection outlives this call and
        // its parameters.
        connect(button, &QAbstractButton::clicked, this, [this, button, handler] {
            CallHandler([&] { (this->*handler)(button); });
        });
    };
    onClick(lxButton1, &TForm1::lxButton1Click);
    onClick(lxButton2, &TForm1::lxButton2Click);
    onClick(lxButton3, &TForm1::lxButton3Click);
    onClick(lxButton4, &TForm1::lxButton4Click);
    onClick(lxButton6, &TForm1::lxButton6Click);
    onClick(xping, &TForm1::xpingClick);
    onClick(xpingstop, &TForm1::xpingstopClick);

    // Generic in timer and signal, since the three timers are of unrelated classes while their
    // handlers share one signature.
    auto onTimer = [this](auto *timer, auto signal, void (TForm1::*handler)(QObject *)) {
        connect(timer, signal, this, [this, timer, handler] { CallHandler([&] { (this->*handler)(timer); }); });
    };
    onTimer(Timer1, &platform::TSecondTimer::timeout, &TForm1::Timer1Timer);
    onTimer(Timer2, &platform::TConnectionWatch::Changed, &TForm1::Timer2Timer);
    onTimer(Timer, &QTimer::timeout, &TForm1::TimerTimer);

    auto onMenu = [this](QAction *item, void (TForm1::*handler)(QObject *)) {
        connect(item, &QAction::triggered, this,
                [this, item, handler] { CallHandler([&] { (this->*handler)(item); }); });
    };
    onMenu(Beenden1, &TForm1::Beenden1Click);
    onMenu(Info1, &TForm1::Info1Click);

    // The engine reports from the event loop (a lookup's answer, an echo
    // function's answer, a raw socket's notification) and hands what
    // escapes PingPing to the exception display.
    Ping->OnPing = [this](QObject *sender, std::int32_t status, std::int32_t ip,
                          std::int32_t roundtime) { PingPing(sender, status, ip, roundtime); };
    Ping->HandleException = [](const std::exception &e) { ShowException(e); };
    connect(NMHTTP1, &TNMHTTP::Finished, this, [this] { CallHandler([this] { ShowFetchedAddress(); }); });
    connect(StunClient1, &TStunClient::Finished, this,
            [this](std::optional<quint32> address) { CallHandler([this, address] { ShowStunAnswer(address); }); });
    // Queued: the next tick's request starts after the engine has left the
    // notification that ended the last one.
    connect(
        Ping, &TPing::Idle, this,
        [this] {
            // Without a missed tick the timer sets the pace alone. The second test matters because
            // this call is queued and can arrive after Stop. The flag holds one tick: if two pass
            // while the engine is busy, one request is made up.
            if (!FPingTickDue || !Timer->isActive())
                return;
            // Cleared before the call, since TimerTimer sets it again if the engine is busy;
            // clearing it afterwards would lose that tick.
            FPingTickDue = false;
            CallHandler([this] { TimerTimer(Timer); });
        },
        Qt::QueuedConnection);
}

void TForm1::ShowCentered()
{
    // The frame is known only once the window is shown: center before, so it
    // appears in place, and once more with the real frame.
    auto center = [this] {
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            // Both frameGeometry() and move() include the title bar and borders, so the whole
            // frame is centered, not just the client area.
            move(frame.topLeft());
        }
    };
    center();
    show();
    center();
    editIP->setFocus(Qt::OtherFocusReason);
}

// Goes through close(), so the menu takes the same path through closeEvent as the title bar's
// button.
void TForm1::Beenden1Click(QObject *) { close(); }

void TForm1::closeEvent(QCloseEvent *event)
{
    // The base class goes first, as it may refuse the event; a refused close must leave a running
    // search alone.
    QMainWindow::closeEvent(event);
    if (event->isAccepted()) {
        // A closed window shows no more answers: the public address's
        // search is let go (its thread, if any, ends alone).
        NMHTTP1->Abandon();
        StunClient1->Abandon();
        emit Closed();
    }
}

void TForm1::Info1Click(QObject *)
{
    // Until the info box has been created, the menu item does nothing.
    if (Form2 != nullptr)
        Form2->ShowModal();
}
