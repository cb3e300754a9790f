#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <memory>

// A Wine prefix of the test's own, for root or for an ordinary Unix user
// (Wine wants a prefix per user). Its wineserver stays up for the object's
// life, so that programs start quickly and share one registry; it is ended
// with the object.
class TWinePrefix
{
public:
    // `dir` must not exist yet; `user` empty means the test's own (root).
    TWinePrefix(QString dir, QString display, QString user = {});
    ~TWinePrefix();
    TWinePrefix(const TWinePrefix &) = delete;
    TWinePrefix &operator=(const TWinePrefix &) = delete;

    // wineboot -i, then the Linux fonts standing in for Windows' own.
    bool Create(QString *whyNot);

    QString Dir() const { return FDir; }
    QString UserName() const;
    // A path in the prefix's C: drive, "C:\\dir\\file" -> its Unix path.
    QString UnixPath(const QString &windowsPath) const;
    // %APPDATA% of the prefix's user, as a Unix path.
    QString AppData() const;

    // Runs a Windows program (or a Wine built-in such as "reg") to its end;
    // returns its exit code, or -1 when it did not end within `timeoutMs`.
    int Run(const QStringList &command, int timeoutMs = 120000, QByteArray *output = nullptr) const;
    // Starts a Windows program and leaves it running; `workingDir` is Unix.
    // `extra` adds to or replaces the prefix's environment.
    std::unique_ptr<QProcess> Start(const QStringList &command, const QString &workingDir = {},
                                    const QProcessEnvironment &extra = {}) const;

    // Wine's DLL overrides every program of the prefix runs with: no Mono
    // or Gecko prompts, and no menu entries on the Linux desktop (Wine
    // would keep its own note of them in the registry).
    static inline const QString DllOverrides = QStringLiteral("mscoree,mshtml=;winemenubuilder.exe=d");

    bool ImportRegistry(const QByteArray &regFileText) const;
    // Flushes the registry to the prefix's files (ends the wineserver; the
    // next program starts a new one).
    void StopServer() const;

private:
    QStringList Command(const QStringList &command) const;
    QProcessEnvironment Environment() const;

    QString FDir;
    QString FDisplay;
    QString FUser;
    QString FHome;
};
