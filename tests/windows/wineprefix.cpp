/*
 * Sets up a Wine prefix and runs programs in it, either as the test's own user or as another Unix
 * user. Create must succeed first: it boots the prefix, keeps its wineserver running and imports
 * the font replacements. Run and Start both build their command line with Command and their
 * variables with Environment, so every process sees the same prefix, display and user. Run waits
 * for the end and gives an exit code, while Start hands the running process to the caller. The
 * destructor stops the server.
 */
#include "tests/windows/wineprefix.h"

#include <QDir>
#include <QFile>

#include <pwd.h>
#include <unistd.h>

namespace {

const QString Wine = QStringLiteral("/usr/lib/wine/wine64");
const QString WineServer = QStringLiteral("/usr/lib/wine/wineserver");

// The Linux fonts Wine is to use where a program asks for Windows' own.
const QByteArray FontReplacements = "Windows Registry Editor Version 5.00\r\n\r\n"
                                    "[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n"
                                    "\"Arial\"=\"Liberation Sans\"\r\n"
                                    "\"Tahoma\"=\"Tahoma\"\r\n"
                                    "\"MS Sans Serif\"=\"Tahoma\"\r\n"
                                    "\"Verdana\"=\"DejaVu Sans\"\r\n";

} // namespace

TWinePrefix::TWinePrefix(QString dir, QString display, QString user)
    : FDir(std::move(dir)), FDisplay(std::move(display)), FUser(std::move(user))
{
    // A sibling of the prefix, not a folder inside it: /tmp/p gets /tmp/p.home. Used only when
    // another user is named.
    FHome = FDir + QStringLiteral(".home");
}

TWinePrefix::~TWinePrefix() { StopServer(); }

QString TWinePrefix::UserName() const
{
    if (!FUser.isEmpty())
        return FUser;
    // The effective user, since that is who the processes run as when no user was named; the name
    // is empty if the system has no entry for it.
    const passwd *pw = getpwuid(geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

QStringList TWinePrefix::Command(const QStringList &command) const
{
    // The loader itself for a program; Wine's own tools by name.
    QStringList full = command;
    // wineserver is a native Linux program and is started directly; everything else is an argument
    // to the loader. value(0) keeps an empty list from being read out of range.
    if (command.value(0) != WineServer)
        full.prepend(Wine);
    // setpriv goes in front last, so the loader and wineserver alike run as the user. For a user
    // with uid and gid 1000, "reg import x" becomes setpriv --reuid=1000 --regid=1000
    // --clear-groups, then the loader, then reg import x. A name that is not found falls back to
    // 65534.
    if (!FUser.isEmpty()) {
        const passwd *pw = getpwnam(qPrintable(FUser));
        full = QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(pw ? pw->pw_uid : 65534),
                           QStringLiteral("--regid=%1").arg(pw ? pw->pw_gid : 65534), QStringLiteral("--clear-groups")} +
               full;
    }
    return full;
}

QProcessEnvironment TWinePrefix::Environment() const
{
    // Starts empty, so nothing from the test's own environment reaches Wine except what is
    // inserted here.
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/local/bin:/usr/bin:/bin"));
    env.insert(QStringLiteral("HOME"), FUser.isEmpty() ? QDir::homePath() : FHome);
    env.insert(QStringLiteral("USER"), UserName());
    env.insert(QStringLiteral("LOGNAME"), UserName());
    env.insert(QStringLiteral("WINEPREFIX"), FDir);
    env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    env.insert(QStringLiteral("WINEDLLOVERRIDES"), DllOverrides);
    env.insert(QStringLiteral("DISPLAY"), FDisplay);
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    return env;
}

bool TWinePrefix::Create(QString *whyNot)
{
    // Only for a named user; changing the owner to somebody else needs root.
    if (!FUser.isEmpty()) {
        const passwd *pw = getpwnam(qPrintable(FUser));
        if (!pw) {
            *whyNot = QStringLiteral("no user %1").arg(FUser);
            return false;
        }
        // Wine insists that the prefix belongs to the user who runs it.
        for (const QString &dir : {FDir, FHome}) {
            if (!QDir().mkpath(dir) || chown(qPrintable(dir), pw->pw_uid, pw->pw_gid) != 0) {
                *whyNot = QStringLiteral("cannot make %1 for %2").arg(dir, FUser);
                return false;
            }
        }
    }
    QByteArray output;
    const int booted = Run({QStringLiteral("wineboot"), QStringLiteral("-i")}, 180000, &output);
    // An exit code of 0 is not enough: system32 must also be there. A start failure or timeout
    // shows as -1 in the message.
    if (booted != 0 || !QFile::exists(UnixPath(QStringLiteral("C:\\windows\\system32")))) {
        *whyNot = QStringLiteral("wineboot -i in %1 failed (%2): %3").arg(FDir).arg(booted).arg(QString::fromLocal8Bit(output));
        return false;
    }
    // wineboot returns while the prefix's services still start; a program
    // started meanwhile (an installer asking for an administrator) can fail.
    Run({WineServer, QStringLiteral("-w")}, 180000);
    // Up for the rest of the object's life: later starts are quicker.
    Run({WineServer, QStringLiteral("-p")}, 30000);
    // Has to follow wineboot, because the registry file is written into the prefix's C: drive.
    if (!ImportRegistry(FontReplacements)) {
        *whyNot = QStringLiteral("cannot set the font replacements");
        return false;
    }
    return true;
}

QString TWinePrefix::UnixPath(const QString &windowsPath) const
{
    // "C:\windows\system32" becomes FDir + "/drive_c/windows/system32". What follows the drive
    // must begin with a separator, as none is added.
    QString rest = windowsPath;
    if (rest.startsWith(QStringLiteral("C:"), Qt::CaseInsensitive))
        rest = rest.mid(2);
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return FDir + QStringLiteral("/drive_c") + rest;
}

QString TWinePrefix::AppData() const
{
    return FDir + QStringLiteral("/drive_c/users/%1/AppData/Roaming").arg(UserName());
}

int TWinePrefix::Run(const QStringList &command, int timeoutMs, QByteArray *output) const
{
    QProcess process;
    process.setProcessEnvironment(Environment());
    // Error output is mixed into the same stream, so a caller's `output` holds both.
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QStringList full = Command(command);
    process.start(full.first(), full.mid(1));
    if (!process.waitForStarted(30000))
        return -1;
    // The time limit counts from the successful start. After a kill, the second wait lets the
    // process end before QProcess is destroyed; `output` stays untouched on this path.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (output)
        *output = process.readAll();
    // After a crash the exit code means nothing, so -1 is returned as for a timeout.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

std::unique_ptr<QProcess> TWinePrefix::Start(const QStringList &command, const QString &workingDir,
                                             const QProcessEnvironment &extra) const
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = Environment();
    // Inserted after the prefix's own variables, so that an entry of the same name in `extra`
    // wins.
    env.insert(extra);
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::MergedChannels);
    if (!workingDir.isEmpty())
        process->setWorkingDirectory(workingDir);
    const QStringList full = Command(command);
    process->start(full.first(), full.mid(1));
    // The result is not passed on: a caller learns of a failed start from the process's state. The
    // caller owns the process, and destroying it while it runs kills the program.
    process->waitForStarted(30000);
    return process;
}

bool TWinePrefix::ImportRegistry(const QByteArray &regFileText) const
{
    const QString windowsName = QStringLiteral("C:\\windows\\temp\\tavrel-test.reg");
    QFile file(UnixPath(windowsName));
    if (!file.open(QIODevice::WriteOnly) || file.write(regFileText) != regFileText.size())
        return false;
    // Closing flushes the buffered text to disk before reg, a separate process, reads it.
    file.close();
    // The same file under its two names: reg gets the Windows path, QFile the Unix one.
    const bool imported = Run({QStringLiteral("reg"), QStringLiteral("import"), windowsName}, 60000) == 0;
    file.remove();
    return imported;
}

void TWinePrefix::StopServer() const { Run({WineServer, QStringLiteral("-k")}, 30000); }
