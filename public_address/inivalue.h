#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

// The value of `key` in the [General] section (or before any section) of
// an INI file's bytes, read the way QSettings writes and reads such a
// line: "key=value" with blanks around both, a ';' comment, double quotes
// that keep blanks, commas and ';' in and are themselves dropped, a quoted
// part running on over a line break; the last such line counts. Nothing
// when no line sets the key; keys compare with their case. Backslash
// escapes are not undone: a value with a backslash keeps it, and the
// settings' checks refuse it.
std::optional<QString> IniValue(QByteArrayView data, QStringView key);
