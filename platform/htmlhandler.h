#pragma once

// Starting the user's web browser for the about box's link: on Linux the
// desktop's default handler for text/html, started by GIO; on Windows the
// program registered for HTML files, started by ShellExecute.

#include <QString>

namespace platform {

// The command line of the desktop's default handler for text/html (the XDG
// MIME associations), as its desktop entry gives it; empty when none is
// registered. Looked up afresh on every call.
// On Windows: the default value of HKEY_CLASSES_ROOT\htmlfile\shell\open\command
// (environment variables of a REG_EXPAND_SZ expanded), empty when missing.
QString HtmlHandlerCommandLine();

// Starts the desktop's default handler for text/html on `address`, as the
// desktop itself does: GIO runs the entry's whole command line (wrappers
// such as `env ...` or `flatpak run ...` included) with `address` as its one
// URI, directly and never through a shell, and does not wait for it. The
// handler is looked up afresh. False when none is registered or it could
// not be started.
// On Windows: the program of that command line (its quoted first word, else
// up to the first blank) started by ShellExecute with `address` as its one
// parameter (quoted when it holds blanks), never through cmd.exe; an
// address holding a double quote is refused. True when ShellExecute
// reports success.
bool OpenWithHtmlHandler(const QString &address);

} // namespace platform
