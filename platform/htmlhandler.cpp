// GIO's headers come first: Qt's keyword macros would clash with them.
#include <gio/gio.h>

#include "htmlhandler.h"

#include <QFile>
#include <QProcess>

#include <memory>

namespace platform {
namespace {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct GFree {
    void operator()(gchar *text) const { g_free(text); }
};

} // namespace

QString HtmlHandlerProgram()
{
    // GIO keeps the associations current itself, watching the files that
    // hold them.
    const std::unique_ptr<GAppInfo, GObjectUnref> handler(
        g_app_info_get_default_for_type("text/html", FALSE));
    if (!handler)
        return {};
    // The program of the handler's command line; its own arguments and
    // placeholders are left out.
    const char *executable = g_app_info_get_executable(handler.get());
    if (executable == nullptr || *executable == '\0')
        return {};
    const std::unique_ptr<gchar, GFree> path(g_find_program_in_path(executable));
    if (!path)
        return {};
    return QFile::decodeName(path.get());
}

bool StartProgram(const QString &program, const QString &argument)
{
    if (program.isEmpty())
        return false;
    return QProcess::startDetached(program, {argument});
}

} // namespace platform
