#pragma once

#include <QString>

#include <exception>

// The four ways the program talks to the user. Every handler goes through
// these; tests install a recorder in place of the real boxes.
class MessageDisplays
{
public:
    virtual ~MessageDisplays() = default;

    // Simple message box: application title, no icon, "OK" (Enter and Esc).
    virtual void ShowMessage(const QString &text) = 0;
    // Error message box: caption "Fehler", error icon, "OK".
    virtual void ShowErrorMessage(const QString &text) = 0;
    // Exception display: application title, stop icon, "OK"; `text` has the
    // period rule applied already.
    virtual void ShowException(const QString &text) = 0;
    // Fatal start-up box: caption "Anwendungsfehler", error icon, "OK".
    virtual void ShowFatal(const QString &text) = 0;
};

// The displays in use; the real message boxes unless a test replaced them.
MessageDisplays &Messages();
// Replaces the displays (nullptr restores the real ones). The caller keeps
// ownership and must outlive its use.
void SetMessageDisplays(MessageDisplays *displays);

// Shorthands that the handlers call.
void ShowMessage(const QString &text);
void ShowErrorMessage(const QString &text);
// Shows an exception that escaped an event handler; the program carries on.
void ShowException(const std::exception &e);

// Calls an event handler; an exception that escapes it is shown by the
// exception display and goes no further, so it never unwinds through the
// window system's own code. What the handler changed before it stays changed.
template <typename Handler>
void CallHandler(Handler &&handler)
{
    try {
        handler();
    } catch (const std::exception &e) {
        ShowException(e);
    }
}

// The application title, taken from the program file's name: directory
// removed, cut at the first period, all but the first character lower-cased.
QString ApplicationTitle(const QString &programFilePath);
QString ApplicationTitle();

// The exception display's text: a period is added when the message's last
// character sorts after '.'.
QString ExceptionDisplayText(const QString &message);

// "Exception <class> in Modul <file> bei <address>.\n<message><period>".
QString FatalStartupText(const QString &className, const QString &moduleName, quintptr address,
                         const QString &message);
QString FatalStartupText(const std::exception &e);
