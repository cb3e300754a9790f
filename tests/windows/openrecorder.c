/* Stands in for the browser registered for HTML files: appends what it was
   started with to "calls.txt" beside itself, one call a line, the arguments
   separated by tabs, and ends. */
#include <windows.h>
#include <shellapi.h>
#include <stdio.h>
#include <wchar.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR commandLine, int show)
{
    (void)instance;
    (void)previous;
    (void)commandLine;
    (void)show;
    int count = 0;
    wchar_t **args = CommandLineToArgvW(GetCommandLineW(), &count);
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(NULL, path, MAX_PATH);
    if (!args || length == 0 || length >= MAX_PATH)
        return 1;
    wchar_t *slash = wcsrchr(path, L'\\');
    if (!slash || (size_t)(slash - path) + 11 >= MAX_PATH)
        return 1;
    wcscpy(slash + 1, L"calls.txt");
    FILE *file = _wfopen(path, L"ab");
    if (!file)
        return 1;
    for (int i = 1; i < count; ++i) {
        char utf8[4096];
        int n = WideCharToMultiByte(CP_UTF8, 0, args[i], -1, utf8, sizeof utf8, NULL, NULL);
        fprintf(file, "%s%s", i > 1 ? "\t" : "", n > 0 ? utf8 : "");
    }
    fputs("\n", file);
    fclose(file);
    LocalFree(args);
    return 0;
}
