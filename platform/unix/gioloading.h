#pragma once

// Where GIO is loaded from, apart from its types so that a test can name a
// library without GIO's headers.

namespace platform {

// The file GIO is loaded from by default.
inline constexpr const char *GioLibraryFile = "libgio-2.0.so.0";

// Loads GIO from `file` instead, up to the first load that succeeds; for
// tests of a desktop where it is missing or broken.
void SetGioLibraryFile(const char *file);

// Whether GIO is loaded with every function the program calls (loading it
// now if it is not yet).
bool GioLoaded();

} // namespace platform
