#pragma once

#include "app/messages.h"

#include <QString>
#include <QStringList>

// Records what the program asked the message displays to show, in place of
// the modal boxes, for as long as it lives.
class RecordingMessages final : public MessageDisplays
{
public:
    enum class Kind { Simple, Error, Exception, Fatal };
    struct Shown {
        Kind kind;
        QString text;
    };

    RecordingMessages() { SetMessageDisplays(this); }
    ~RecordingMessages() override { SetMessageDisplays(nullptr); }

    void ShowMessage(const QString &text) override { All.push_back({Kind::Simple, text}); }
    void ShowErrorMessage(const QString &text) override { All.push_back({Kind::Error, text}); }
    void ShowException(const QString &text) override { All.push_back({Kind::Exception, text}); }
    void ShowFatal(const QString &text) override { All.push_back({Kind::Fatal, text}); }

    QStringList Texts(Kind kind) const
    {
        QStringList texts;
        for (const Shown &shown : All)
            if (shown.kind == kind)
                texts << shown.text;
        return texts;
    }
    void Clear() { All.clear(); }

    std::vector<Shown> All;
};
