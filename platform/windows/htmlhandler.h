#pragma once

// How Windows' side reads the command registered for HTML files and hands
// the address to the program it names (platform/windows/htmlhandler.cpp).

#include <QString>

#include <optional>

namespace platform {

// The program of a registered command line: a quoted first word without its
// quotes (nothing when the quote is not closed), else everything up to the
// first blank. What follows it, "%1" and other arguments included, is not
// used: the address is the program's one parameter.
QString RegisteredProgram(const QString &commandLine);

// The address as that one parameter: in double quotes where it holds a
// blank or a tab, so that it stays one argument; nothing for an address
// holding a double quote, which could end the quoting and add arguments.
std::optional<QString> AddressParameter(const QString &address);

} // namespace platform
