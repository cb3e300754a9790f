#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// The run time's base exception class: a message and the code address that
// raised it. Every exception the program raises on purpose derives from it.
class Exception : public std::exception
{
public:
    explicit Exception(const QString &message);

    const QString &Message() const noexcept { return FMessage; }
    const char *what() const noexcept override { return FUtf8.constData(); }

    // Address of the code that constructed the exception, for the fatal
    // start-up box; nullptr when it could not be taken.
    const void *RaiseAddress() const noexcept { return FAddress; }

private:
    QString FMessage;
    QByteArray FUtf8;
    const void *FAddress;
};

// Class name of an exception object as the user should read it ("Exception",
// "EWinshoeSocketError", "std::bad_alloc").
QString ExceptionClassName(const std::exception &e);

// The message text of any exception: Message() for ours, what() otherwise.
QString ExceptionMessage(const std::exception &e);
