#include "tests/windows/tavrelwindow.h"

#include <QHash>

#include <cmath>

namespace {

using Control = TTavrelWindow::Control;

struct TPlace {
    QRect Group; // the group box's position; empty for controls on the window
    QRect Rect;  // in the group box, or on the window
};

const QHash<Control, TPlace> &Places()
{
    static const QRect Box1(11, 9, 185, 73), Box2(11, 89, 185, 73), Box3(11, 177, 185, 73),
        Box4(11, 265, 185, 73), Box5(203, 9, 185, 73), BoxPing(203, 89, 185, 249);
    static const QRect Field(9, 21, 168, 23), Button(104, 45, 65, 20);
    static const QHash<Control, TPlace> places = {
        {Control::editIP, {Box1, Field}},       {Control::lxButton1, {Box1, Button}},
        {Control::editHost, {Box2, Field}},     {Control::lxButton2, {Box2, Button}},
        {Control::Edit1, {Box3, Field}},        {Control::lxButton3, {Box3, Button}},
        {Control::iphinter, {Box4, Field}},     {Control::lxButton4, {Box4, Button}},
        {Control::Edit10, {Box5, Field}},       {Control::lxButton6, {Box5, Button}},
        {Control::edt_hostname, {BoxPing, QRect(8, 21, 168, 23)}},
        // Without its scroll bar, which reads as letters.
        {Control::mem_out, {BoxPing, QRect(9, 56, 150, 145)}},
        {Control::xping, {BoxPing, QRect(32, 221, 65, 20)}},
        {Control::xpingstop, {BoxPing, QRect(104, 221, 65, 20)}},
        {Control::StatusPanel0, {QRect(), QRect(0, 348, 50, 16)}},
        // The clock's panel widens for a 12-hour format's longest time:
        // read it up to the end of the empty panel's designed place.
        {Control::StatusPanel1, {QRect(), QRect(50, 348, 140, 16)}},
        // The empty panel moves along with the clock's: its designed right
        // part stays inside it while the clock's panel grows by up to 20 px.
        {Control::StatusPanel2, {QRect(), QRect(140, 348, 50, 16)}},
    };
    return places;
}

} // namespace

TTavrelWindow::TTavrelWindow(const TScreen &screen, unsigned long window)
    : FScreen(screen), FWindow(window), FFrame(screen.Geometry(window))
{
    if (FFrame.width() > 0)
        FScale = double(FFrame.width()) / ClientWidth;
}

QRect TTavrelWindow::Client() const
{
    const int height = int(std::lround(ClientHeight * FScale));
    return QRect(FFrame.x(), FFrame.bottom() + 1 - height, FFrame.width(), height);
}

QRect TTavrelWindow::MenuBar() const { return QRect(FFrame.topLeft(), QPoint(FFrame.right(), Client().top() - 1)); }

QRect TTavrelWindow::Where(Control control) const
{
    const TPlace &place = Places().value(control);
    return Map(place.Rect.translated(place.Group.topLeft()));
}

QRect TTavrelWindow::Map(const QRect &designed) const
{
    const auto s = [this](int v) { return int(std::lround(v * FScale)); };
    return QRect(Client().x() + s(designed.x()), Client().y() + s(designed.y()), s(designed.width()),
                 s(designed.height()));
}

void TTavrelWindow::Click(Control control) const { FScreen.Click(Where(control).center()); }

void TTavrelWindow::Fill(Control field, const QString &text) const
{
    Click(field);
    FScreen.Key(QStringLiteral("ctrl+a"));
    FScreen.Key(QStringLiteral("BackSpace"));
    if (!text.isEmpty())
        FScreen.Type(text);
}

QString TTavrelWindow::Read(Control control, const QString &only) const
{
    // Inside the frame: the border lines are no text.
    const QRect area = Where(control).adjusted(2, 2, -2, -2);
    return TScreen::Read(FScreen.Grab(), area, control != Control::mem_out, 4, only);
}

bool TTavrelWindow::ClickMenu(const QString &caption) const
{
    const QImage screen = FScreen.Grab();
    QRect at = TScreen::Find(screen, MenuBar(), caption);
    // The mnemonic's underline can cost the first letter ("_nfo" for "Info").
    if (at.isEmpty())
        at = TScreen::FindEnding(screen, MenuBar(), caption.mid(1));
    // Else the next caption after the one that reads well, "Beenden", which
    // comes first: one blank and a few letters to its right.
    if (at.isEmpty() && caption != QStringLiteral("Beenden")) {
        const QRect first = TScreen::Find(screen, MenuBar(), QStringLiteral("Beenden"));
        if (!first.isEmpty())
            at = QRect(first.right() + int(14 * FScale), first.top(), int(16 * FScale), first.height());
    }
    if (at.isEmpty())
        return false;
    FScreen.Click(at.center());
    return true;
}
