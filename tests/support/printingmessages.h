#pragma once

#include "app/messages.h"

#include <cstdio>

// Prints what the message displays were asked to show, one line each, in
// place of the boxes: for programs that a test runs and reads.
class PrintingMessages final : public MessageDisplays
{
public:
    PrintingMessages() { SetMessageDisplays(this); }
    ~PrintingMessages() override { SetMessageDisplays(nullptr); }

    void ShowMessage(const QString &text) override { Print("message", text); }
    void ShowErrorMessage(const QString &text) override { Print("error", text); }
    void ShowException(const QString &text) override { Print("exception", text); }
    void ShowFatal(const QString &text) override { Print("fatal", text); }

private:
    static void Print(const char *kind, const QString &text)
    {
        std::printf("%s: %s\n", kind, text.toUtf8().constData());
        std::fflush(stdout);
    }
};
