#pragma once

// Starting the user's web browser, where the Windows original read the
// command registered for HTML files and handed its program to ShellExecute.

#include <QString>

namespace platform {

// The program of the desktop's default handler for text/html (the XDG MIME
// associations), as an absolute path; empty when none is registered or its
// program cannot be found. Looked up afresh on every call.
QString HtmlHandlerProgram();

// Starts `program` detached, with `argument` as its one and only argument,
// directly and never through a shell. False when it could not be started.
bool StartProgram(const QString &program, const QString &argument);

} // namespace platform
