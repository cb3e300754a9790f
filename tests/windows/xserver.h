#pragma once

#include <QProcess>
#include <QString>

// An X server of the test's own (Xvfb), started in the test's namespaces and
// ended with the object. No window manager: Wine draws no frames then, and
// the program's X window is its client area with the menu bar.
class TXServer
{
public:
    TXServer(int width, int height);
    ~TXServer();
    TXServer(const TXServer &) = delete;
    TXServer &operator=(const TXServer &) = delete;

    bool Running() const { return !FDisplay.isEmpty(); }
    QString Display() const { return FDisplay; }

private:
    QProcess FServer;
    QString FDisplay;
};
