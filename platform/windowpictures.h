#pragma once

// How the window's pictures reach the X server.
//
// Qt's X11 platform hands repainted pieces of a window over in MIT-SHM
// shared memory, and before it paints into a piece it handed over earlier it
// waits for the server to answer a request, lest it draw into memory the
// server may still be reading. The status bar's clock repaints the same few
// pixels every second: a round trip and two extra wake-ups a second in a
// window that otherwise only waits. Sent as image requests on the X
// connection, such a piece is one write and no waiting; the whole window,
// drawn once at the start, is some hundred kilobytes on the same connection.

#include <QByteArray>

#include <vector>

namespace platform {

// Tells Qt's X11 platform (QT_XCB_NO_MITSHM) to send window pictures on the
// X connection. Called before the application object exists, which reads it;
// a QT_XCB_NO_MITSHM of the user's own stays as it is.
void SendWindowPicturesOnConnection();

// The variables the program set in its own environment for Qt's sake only:
// a program it starts must not inherit them.
std::vector<QByteArray> OwnEnvironmentVariables();

} // namespace platform
