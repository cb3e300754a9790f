#pragma once

#include <QString>

#include <cstdint>

// "Socket Error #<number>", a line break (CR LF) and the Winsock 1.1 text of
// the number; numbers without a text get an empty second line.
QString SocketErrorText(std::int32_t AErr);
