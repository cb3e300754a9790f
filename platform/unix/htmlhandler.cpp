// GIO's headers (through giolibrary.h) come first: Qt's keyword macros
// would clash with them.
#include "platform/unix/giolibrary.h"
#include "platform/htmlhandler.h"

#include <QByteArray>

#include <memory>
#include <string>

namespace platform {
namespace {

// GIO is called only through the functions it was loaded with.
struct GObjectUnref {
    const GioLibrary *gio;
    void operator()(gpointer object) const { gio->g_object_unref(object); }
};
struct GFree {
    const GioLibrary *gio;
    void operator()(gpointer memory) const { gio->g_free(memory); }
};
struct GKeyFileUnref {
    const GioLibrary *gio;
    void operator()(GKeyFile *keys) const { gio->g_key_file_unref(keys); }
};
struct GErrorFree {
    const GioLibrary *gio;
    void operator()(GError *error) const { gio->g_error_free(error); }
};
using AppInfo = std::unique_ptr<GAppInfo, GObjectUnref>;

// GIO keeps the associations current itself, watching the files that hold
// them.
AppInfo DefaultHtmlHandler(const GioLibrary &gio)
{
    return AppInfo(gio.g_app_info_get_default_for_type("text/html", FALSE), GObjectUnref{&gio});
}

// The Exec line with %f and %F read as %u and %U, and " %u" added where it
// has no field code for the address at all.
std::string WithUriFieldCode(const std::string &exec)
{
    std::string result;
    result.reserve(exec.size() + 3);
    bool takesAddress = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        result += exec[i];
        if (exec[i] != '%' || i + 1 == exec.size())
            continue;
        char code = exec[++i]; // "%%" stays a literal percent sign
        if (code == 'f')
            code = 'u';
        else if (code == 'F')
            code = 'U';
        takesAddress = takesAddress || code == 'u' || code == 'U';
        result += code;
    }
    if (!takesAddress)
        result += " %u";
    return result;
}

// GIO gives %f and %F only local file names, and a command line without a
// field code is taken as one with %f: for a web address the handler would
// start without it. Such a handler gets the address as a URI, as xdg-open
// passes it; its own entry, everything else of its command line kept.
AppInfo TakingTheAddress(const GioLibrary &gio, AppInfo handler)
{
    // What G_IS_DESKTOP_APP_INFO and G_DESKTOP_APP_INFO do, through the
    // loaded functions.
    auto *instance = reinterpret_cast<GTypeInstance *>(handler.get());
    if (gio.g_app_info_supports_uris(handler.get()) ||
        !gio.g_type_check_instance_is_a(instance, gio.g_desktop_app_info_get_type()))
        return handler;
    const char *file = gio.g_desktop_app_info_get_filename(reinterpret_cast<GDesktopAppInfo *>(handler.get()));
    if (file == nullptr)
        return handler;
    const std::unique_ptr<GKeyFile, GKeyFileUnref> keys(gio.g_key_file_new(), GKeyFileUnref{&gio});
    if (!gio.g_key_file_load_from_file(keys.get(), file, G_KEY_FILE_KEEP_TRANSLATIONS, nullptr))
        return handler;
    const std::unique_ptr<gchar, GFree> exec(
        gio.g_key_file_get_string(keys.get(), G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_EXEC, nullptr),
        GFree{&gio});
    if (!exec)
        return handler;
    gio.g_key_file_set_string(keys.get(), G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_EXEC,
                              WithUriFieldCode(exec.get()).c_str());
    GDesktopAppInfo *rewritten = gio.g_desktop_app_info_new_from_keyfile(keys.get());
    if (rewritten == nullptr)
        return handler;
    // A GDesktopAppInfo is a GAppInfo, as G_APP_INFO would say.
    return AppInfo(reinterpret_cast<GAppInfo *>(rewritten), GObjectUnref{&gio});
}

} // namespace

// Without GIO there is no handler to find: nothing is started.
QString HtmlHandlerCommandLine()
{
    const GioLibrary *gio = Gio();
    if (gio == nullptr)
        return {};
    const AppInfo handler = DefaultHtmlHandler(*gio);
    if (!handler)
        return {};
    const char *commandLine = gio->g_app_info_get_commandline(handler.get());
    return commandLine != nullptr ? QString::fromUtf8(commandLine) : QString();
}

bool OpenWithHtmlHandler(const QString &address)
{
    const GioLibrary *gio = Gio();
    if (gio == nullptr)
        return false;
    AppInfo handler = DefaultHtmlHandler(*gio);
    if (!handler)
        return false;
    handler = TakingTheAddress(*gio, std::move(handler));

    const std::unique_ptr<GAppLaunchContext, GObjectUnref> context(gio->g_app_launch_context_new(),
                                                                   GObjectUnref{gio});

    // GIO spawns through an intermediate child that it reaps at once, so the
    // handler is neither waited for nor left a zombie.
    const QByteArray uri = address.toUtf8();
    GList uris{};
    uris.data = const_cast<char *>(uri.constData());
    GError *rawError = nullptr;
    const bool started = gio->g_app_info_launch_uris(handler.get(), &uris, context.get(), &rawError);
    const std::unique_ptr<GError, GErrorFree> error(rawError, GErrorFree{gio});
    return started;
}

} // namespace platform
