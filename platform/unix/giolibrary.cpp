#include "platform/unix/giolibrary.h"

#include <dlfcn.h>

#include <mutex>
#include <optional>
#include <string>

namespace platform {
namespace {

std::mutex loading;
std::string fileToLoad = GioLibraryFile;
std::optional<GioLibrary> loaded;

template <typename Function>
bool Resolve(void *library, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

// dlsym on GIO's handle also finds what its GLib and GObject export.
std::optional<GioLibrary> Load(const char *file)
{
    // Never closed, not even when a function is missing: a GIO or GObject
    // once loaded may have registered types and threads that closing would
    // leave dangling. Loading the same file again only counts up.
    void *library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return std::nullopt;
    GioLibrary gio;
    bool complete = true;
#define TAVREL_RESOLVE(name) complete = complete && Resolve(library, #name, gio.name);
    TAVREL_GIO_FUNCTIONS(TAVREL_RESOLVE)
#undef TAVREL_RESOLVE
    if (!complete)
        return std::nullopt;
    return gio;
}

} // namespace

const GioLibrary *Gio()
{
    const std::lock_guard lock(loading);
    if (!loaded)
        loaded = Load(fileToLoad.c_str());
    return loaded ? &*loaded : nullptr;
}

void SetGioLibraryFile(const char *file)
{
    const std::lock_guard lock(loading);
    fileToLoad = file;
}

bool GioLoaded() { return Gio() != nullptr; }

} // namespace platform
