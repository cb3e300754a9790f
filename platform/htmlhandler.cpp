// GIO's headers come first: Qt's keyword macros would clash with them.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "htmlhandler.h"

#include <QByteArray>

#include <memory>
#include <string>

namespace platform {
namespace {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};
struct GKeyFileUnref {
    void operator()(GKeyFile *keys) const { g_key_file_unref(keys); }
};
struct GErrorFree {
    void operator()(GError *error) const { g_error_free(error); }
};
using AppInfo = std::unique_ptr<GAppInfo, GObjectUnref>;

// GIO keeps the associations current itself, watching the files that hold
// them.
AppInfo DefaultHtmlHandler() { return AppInfo(g_app_info_get_default_for_type("text/html", FALSE)); }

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
AppInfo TakingTheAddress(AppInfo handler)
{
    if (g_app_info_supports_uris(handler.get()) || !G_IS_DESKTOP_APP_INFO(handler.get()))
        return handler;
    const char *file = g_desktop_app_info_get_filename(G_DESKTOP_APP_INFO(handler.get()));
    if (file == nullptr)
        return handler;
    const std::unique_ptr<GKeyFile, GKeyFileUnref> keys(g_key_file_new());
    if (!g_key_file_load_from_file(keys.get(), file, G_KEY_FILE_KEEP_TRANSLATIONS, nullptr))
        return handler;
    const std::unique_ptr<gchar, GFree> exec(
        g_key_file_get_string(keys.get(), G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_EXEC, nullptr));
    if (!exec)
        return handler;
    g_key_file_set_string(keys.get(), G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_EXEC,
                          WithUriFieldCode(exec.get()).c_str());
    GDesktopAppInfo *rewritten = g_desktop_app_info_new_from_keyfile(keys.get());
    if (rewritten == nullptr)
        return handler;
    return AppInfo(G_APP_INFO(rewritten));
}

} // namespace

QString HtmlHandlerCommandLine()
{
    const AppInfo handler = DefaultHtmlHandler();
    if (!handler)
        return {};
    const char *commandLine = g_app_info_get_commandline(handler.get());
    return commandLine != nullptr ? QString::fromUtf8(commandLine) : QString();
}

bool OpenWithHtmlHandler(const QString &address)
{
    AppInfo handler = DefaultHtmlHandler();
    if (!handler)
        return false;
    handler = TakingTheAddress(std::move(handler));

    // GIO spawns through an intermediate child that it reaps at once, so the
    // handler is neither waited for nor left a zombie.
    const QByteArray uri = address.toUtf8();
    GList uris{};
    uris.data = const_cast<char *>(uri.constData());
    GError *rawError = nullptr;
    const bool started = g_app_info_launch_uris(handler.get(), &uris, nullptr, &rawError);
    const std::unique_ptr<GError, GErrorFree> error(rawError);
    return started;
}

} // namespace platform
