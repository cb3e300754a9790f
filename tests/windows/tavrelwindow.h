#pragma once

#include "tests/windows/screen.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

// The program's main window on the screen, with its controls where the
// window description puts them (client pixels at 96 dots per inch, scaled as
// the window is). The X window holds the menu bar above the client area.
class TTavrelWindow
{
public:
    // The window's designed client area.
    static constexpr int ClientWidth = 399;
    static constexpr int ClientHeight = 364;

    enum class Control {
        editIP, lxButton1,        // "IP to Host"
        editHost, lxButton2,      // "Host to IP"
        Edit1, lxButton3,         // "Lokale IP"
        iphinter, lxButton4,      // "Mac-Adresse"
        Edit10, lxButton6,        // "IP Adresse hinter router/proxy"
        edt_hostname, mem_out, xping, xpingstop, // "Ping"
        StatusPanel0, StatusPanel1, StatusPanel2,
    };

    TTavrelWindow(const TScreen &screen, unsigned long window);

    unsigned long Id() const { return FWindow; }
    QRect Frame() const { return FFrame; }
    double Scale() const { return FScale; }
    // The client area (below the menu bar) on the screen.
    QRect Client() const;
    QRect MenuBar() const;
    // A rectangle given in designed client pixels, on the screen.
    QRect Map(const QRect &designed) const;
    // A control's rectangle on the screen.
    QRect Where(Control control) const;

    void Click(Control control) const;
    // Empties a field and types `text` into it.
    void Fill(Control field, const QString &text) const;
    // The text a field or status panel shows now, read from the screen;
    // `only`: the characters it can hold, where that is known.
    QString Read(Control control, const QString &only = {}) const;
    // Clicks a menu command found by its caption ("Beenden", "Info").
    bool ClickMenu(const QString &caption) const;

private:
    const TScreen &FScreen;
    unsigned long FWindow;
    QRect FFrame;
    double FScale = 1;
};
