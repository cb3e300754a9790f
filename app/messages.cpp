#include "app/messages.h"

#include "platform/Exception.h"
#include "platform/moduleaddress.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QWindow>

#include <algorithm>

namespace {

// Message boxes stand at the centre of the screen, as they have no owner
// window. One larger than the screen keeps its title bar on it.
void CenterOnScreen(QWidget &box)
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        QRect frame = box.frameGeometry();
        frame.moveCenter(area.center());
        box.move(std::max(frame.left(), area.left()), std::max(frame.top(), area.top()));
    }
}

// A message box centred in the size it is shown in: QMessageBox settles its
// size (wrapping a long text) only as it is shown, and the window manager's
// frame is known only once the box is mapped, so it is centred at both
// moments.
class TMessageBox final : public QMessageBox
{
public:
    TMessageBox(Icon icon, const QString &caption, const QString &text)
        : QMessageBox(icon, caption, text, QMessageBox::Ok)
    {
        // Outside text (resolver answers, server bodies) is never markup.
        setTextFormat(Qt::PlainText);
        setWindowModality(Qt::ApplicationModal);
        setDefaultButton(QMessageBox::Ok);
        setEscapeButton(QMessageBox::Ok);
        // Qt asks the desktop's theme for the standard buttons' texts ("&OK"
        // under GNOME's); the box's button reads "OK" everywhere.
        button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event);
        CenterOnScreen(*this);
        FFramePending = true;
        if (QWindow *window = windowHandle())
            window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (FFramePending && watched == windowHandle() && event->type() == QEvent::Expose) {
            FFramePending = false;
            CenterOnScreen(*this);
        }
        return QMessageBox::eventFilter(watched, event);
    }

private:
    bool FFramePending = false;
};

int execBox(QMessageBox::Icon icon, const QString &caption, const QString &text)
{
    TMessageBox box(icon, caption, text);
    return box.exec();
}

class RealMessageDisplays final : public MessageDisplays
{
public:
    void ShowMessage(const QString &text) override
    {
        // Word-wrapped to at most half the screen's width.
        TMessageBox box(QMessageBox::NoIcon, ApplicationTitle(), text);
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            box.setStyleSheet(QStringLiteral("QLabel { max-width: %1px; }")
                                  .arg(screen->availableGeometry().width() / 2));
        box.exec();
    }

    void ShowErrorMessage(const QString &text) override
    {
        execBox(QMessageBox::Critical, QStringLiteral("Fehler"), text);
    }

    void ShowException(const QString &text) override
    {
        execBox(QMessageBox::Critical, ApplicationTitle(), text);
    }

    void ShowFatal(const QString &text) override
    {
        execBox(QMessageBox::Critical, QStringLiteral("Anwendungsfehler"), text);
    }
};

RealMessageDisplays realDisplays;
MessageDisplays *current = &realDisplays;

} // namespace

MessageDisplays &Messages() { return *current; }

void SetMessageDisplays(MessageDisplays *displays)
{
    current = displays != nullptr ? displays : &realDisplays;
}

void ShowMessage(const QString &text) { Messages().ShowMessage(text); }
void ShowErrorMessage(const QString &text) { Messages().ShowErrorMessage(text); }

void ShowException(const std::exception &e)
{
    Messages().ShowException(ExceptionDisplayText(ExceptionMessage(e)));
}

QString ApplicationTitle(const QString &programFilePath)
{
    QString name = QFileInfo(programFilePath).fileName();
    const qsizetype period = name.indexOf(QLatin1Char('.'));
    if (period >= 0)
        name.truncate(period);
    return name.left(1) + name.mid(1).toLower();
}

QString ApplicationTitle()
{
    return ApplicationTitle(QCoreApplication::applicationFilePath());
}

QString ExceptionDisplayText(const QString &message)
{
    // The rule compares the last character as a byte: everything above '.'
    // (letters, digits, ':' and '?' among them) gets a period.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + QLatin1Char('.');
    return message;
}

QString FatalStartupText(const QString &className, const QString &moduleName, quintptr address,
                         const QString &message)
{
    const QString period =
        !message.isEmpty() && !message.endsWith(QLatin1Char('.')) ? QStringLiteral(".") : QString();
    return QStringLiteral("Exception %1 in Modul %2 bei %3.\n%4%5")
        .arg(className, moduleName,
             QStringLiteral("%1").arg(static_cast<qulonglong>(address & 0xFFFFFFFFu), 8, 16,
                                      QLatin1Char('0')).toUpper(),
             message, period);
}

QString FatalStartupText(const std::exception &e)
{
    const auto *own = dynamic_cast<const Exception *>(&e);
    const quintptr address = own != nullptr ? ModuleRelativeAddress(own->RaiseAddress()) : 0;
    return FatalStartupText(ExceptionClassName(e),
                            QFileInfo(QCoreApplication::applicationFilePath()).fileName(), address,
                            ExceptionMessage(e));
}
