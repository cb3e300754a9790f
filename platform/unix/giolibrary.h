#pragma once

// GIO, loaded at its first use rather than with the program: it and the
// libraries it pulls in cost every start for one link in the about box.
// GIO's headers come first: Qt's keyword macros would clash with them.
// They give only the types here; nothing links against GIO.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "platform/unix/gioloading.h"

namespace platform {

// Each function of GIO (and of GLib and GObject beneath it) that the
// program calls.
#define TAVREL_GIO_FUNCTIONS(X) \
    X(g_free) \
    X(g_error_free) \
    X(g_key_file_new) \
    X(g_key_file_unref) \
    X(g_key_file_load_from_file) \
    X(g_key_file_get_string) \
    X(g_key_file_set_string) \
    X(g_object_unref) \
    X(g_type_check_instance_is_a) \
    X(g_app_info_get_default_for_type) \
    X(g_app_info_get_commandline) \
    X(g_app_info_supports_uris) \
    X(g_app_info_launch_uris) \
    X(g_app_launch_context_new) \
    X(g_desktop_app_info_get_type) \
    X(g_desktop_app_info_get_filename) \
    X(g_desktop_app_info_new_from_keyfile)

// Those functions, typed as GIO declares them.
struct GioLibrary {
#define TAVREL_GIO_MEMBER(name) decltype(&::name) name = nullptr;
    TAVREL_GIO_FUNCTIONS(TAVREL_GIO_MEMBER)
#undef TAVREL_GIO_MEMBER
};

// GIO with every function above, loaded at the first call that succeeds and
// kept for the rest of the process (GIO cannot be unloaded safely); null
// while it cannot be loaded, so a later call tries again.
const GioLibrary *Gio();

} // namespace platform
