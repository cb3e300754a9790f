#include "platform/htmlhandler.h"

#include "platform/windows/htmlhandler.h"

#include <windows.h>

#include <shellapi.h>

#include <QByteArray>

#include <string>
#include <vector>

namespace platform {
namespace {

// The default value of a key under HKEY_CLASSES_ROOT as text, REG_EXPAND_SZ
// expanded; empty when missing or of another type.
std::wstring ClassesRootDefault(const wchar_t *subKey)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, subKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return {};
    std::wstring value;
    DWORD type = 0;
    DWORD bytes = 0;
    // The value may change between asking its size and reading it: a few
    // tries with the size read afresh.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
            (type != REG_SZ && type != REG_EXPAND_SZ))
            break;
        std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1, L'\0');
        DWORD got = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
        const LSTATUS status =
            RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE *>(buffer.data()), &got);
        if (status == ERROR_MORE_DATA)
            continue;
        if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
            break;
        // Not necessarily terminated in the registry: up to the first NUL.
        value.assign(buffer.data(), wcsnlen(buffer.data(), got / sizeof(wchar_t)));
        break;
    }
    RegCloseKey(key);
    if (type != REG_EXPAND_SZ || value.empty())
        return value;

    const DWORD needed = ExpandEnvironmentStringsW(value.c_str(), nullptr, 0);
    if (needed == 0)
        return value;
    std::vector<wchar_t> expanded(needed + 1, L'\0');
    if (ExpandEnvironmentStringsW(value.c_str(), expanded.data(), static_cast<DWORD>(expanded.size())) == 0)
        return value;
    return std::wstring(expanded.data());
}

} // namespace

QString RegisteredProgram(const QString &commandLine)
{
    const QString line = commandLine.trimmed();
    if (line.startsWith(u'"')) {
        const qsizetype close = line.indexOf(u'"', 1);
        return close < 0 ? QString() : line.mid(1, close - 1);
    }
    const qsizetype blank = line.indexOf(u' ');
    return blank < 0 ? line : line.left(blank);
}

std::optional<QString> AddressParameter(const QString &address)
{
    if (address.contains(u'"'))
        return std::nullopt;
    // An address with blanks stays one argument.
    return address.contains(u' ') || address.contains(u'\t') ? QLatin1Char('"') + address + QLatin1Char('"')
                                                              : address;
}

// The command the shell registered for opening HTML files.
QString HtmlHandlerCommandLine()
{
    return QString::fromStdWString(ClassesRootDefault(L"htmlfile\\shell\\open\\command"));
}

// The registered command's program started by the shell with the address
// as its only parameter; never through cmd.exe. Through ShellExecuteA: a
// program or an address the ANSI code page cannot hold is not started,
// rather than started under a mangled name.
bool OpenWithHtmlHandler(const QString &address)
{
    const std::optional<QString> parameter = AddressParameter(address);
    if (!parameter)
        return false;
    const QString program = RegisteredProgram(HtmlHandlerCommandLine());
    if (program.isEmpty())
        return false;
    const QByteArray file = program.toLocal8Bit();
    const QByteArray parameters = parameter->toLocal8Bit();
    if (QString::fromLocal8Bit(file) != program || QString::fromLocal8Bit(parameters) != *parameter)
        return false;
    const HINSTANCE started =
        ShellExecuteA(nullptr, "open", file.constData(), parameters.constData(), nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(started) > 32;
}

} // namespace platform
