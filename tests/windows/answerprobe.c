/* Asks a window's thread, from another process, whether it answers:
   WM_NULL by SendMessageTimeout (without SMTO_ABORTIFHUNG, so a busy thread
   is waited for, up to 2 s) every 50 ms, and IsHungAppWindow each time.

     answerprobe TITLE SECONDS [UNTIL]

   Finds the visible top-level window titled TITLE (waiting up to 30 s for
   it), prints "probing" once it has, and asks for SECONDS, or until a
   visible top-level window titled UNTIL shows up (a message box at the end
   of a wait). Titles match whatever their case: a Qt program's boxes are
   titled with its file's name ("tavrel"). Then prints one line:

     answers N timeouts T hung H worst W ms median M ms over S s until box|time

   Exit code 0; 1 when the window was not found or went away meanwhile; 2 for
   wrong arguments. */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

#define ASK_EVERY_MS 50
#define ANSWER_CAP_MS 2000

struct Search {
    const wchar_t *title;
    HWND found;
};

static BOOL CALLBACK Matches(HWND window, LPARAM param)
{
    struct Search *search = (struct Search *)param;
    wchar_t title[256];
    /* Qt keeps hidden windows of its own; only what a person sees counts. */
    if (!IsWindowVisible(window) || GetWindowTextW(window, title, 256) <= 0)
        return TRUE;
    if (_wcsicmp(title, search->title) != 0)
        return TRUE;
    search->found = window;
    return FALSE;
}

static HWND Visible(const wchar_t *title)
{
    struct Search search = {title, NULL};
    EnumWindows(Matches, (LPARAM)&search);
    return search.found;
}

static int ByValue(const void *a, const void *b)
{
    const double x = *(const double *)a, y = *(const double *)b;
    return x < y ? -1 : x > y;
}

static double Ms(LARGE_INTEGER from, LARGE_INTEGER to, LARGE_INTEGER frequency)
{
    return (double)(to.QuadPart - from.QuadPart) * 1000.0 / (double)frequency.QuadPart;
}

int wmain(int argc, wchar_t **argv)
{
    if (argc < 3 || argc > 4) {
        fputs("usage: answerprobe TITLE SECONDS [UNTIL]\n", stderr);
        return 2;
    }
    const wchar_t *until = argc == 4 ? argv[3] : NULL;
    const double seconds = wcstod(argv[2], NULL);
    if (seconds <= 0 || seconds > 3600) {
        fputs("SECONDS: more than 0, at most 3600\n", stderr);
        return 2;
    }

    HWND window = NULL;
    for (int tries = 0; tries < 300 && !window; ++tries) {
        window = Visible(argv[1]);
        if (!window)
            Sleep(100);
    }
    if (!window) {
        fputs("no such window\n", stderr);
        return 1;
    }
    puts("probing");
    fflush(stdout);

    LARGE_INTEGER frequency, start, asked, answered, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    /* Room for every answer in time, plus one. */
    const size_t room = (size_t)(seconds * 1000 / ASK_EVERY_MS) + 2;
    double *times = malloc(room * sizeof *times);
    if (!times)
        return 1;
    size_t answers = 0;
    int timeouts = 0, hung = 0, gone = 0, boxed = 0;
    double next = 0;
    for (;;) {
        QueryPerformanceCounter(&asked);
        DWORD_PTR result = 0;
        const LRESULT sent = SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, ANSWER_CAP_MS, &result);
        const DWORD error = sent ? 0 : GetLastError();
        QueryPerformanceCounter(&answered);
        if (!sent && !IsWindow(window)) {
            gone = 1;
            break;
        }
        if (!sent && (error == ERROR_TIMEOUT || error == 0))
            ++timeouts;
        if (answers < room)
            times[answers++] = Ms(asked, answered, frequency);
        if (IsHungAppWindow(window))
            ++hung;
        if (until && Visible(until)) {
            boxed = 1;
            break;
        }
        QueryPerformanceCounter(&now);
        if (Ms(start, now, frequency) >= seconds * 1000 || answers == room)
            break;
        /* Every 50 ms from the start; after a slow answer, at once. */
        next += ASK_EVERY_MS;
        const double late = Ms(start, now, frequency);
        if (next > late)
            Sleep((DWORD)(next - late));
        else
            next = late;
    }
    QueryPerformanceCounter(&now);

    double worst = 0, median = 0;
    if (answers > 0) {
        qsort(times, answers, sizeof *times, ByValue);
        worst = times[answers - 1];
        median = answers % 2 ? times[answers / 2] : (times[answers / 2 - 1] + times[answers / 2]) / 2;
    }
    free(times);
    printf("answers %u timeouts %d hung %d worst %.1f ms median %.2f ms over %.1f s until %s\n",
           (unsigned)answers, timeouts, hung, worst, median, Ms(start, now, frequency) / 1000,
           gone ? "gone" : boxed ? "box" : "time");
    fflush(stdout);
    return gone;
}
