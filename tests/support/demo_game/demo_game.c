/* The demo catalogue's native game: loads the game API library that ships beside it, tells the launcher
   that it started, what the player does and one statistic, keeps a save file in "saves" (the folder the
   demo back end's sync rules name), runs a few seconds and ends.

   Options: --seconds S (how long it runs, default 3), --stamp FILE (writes the CLOCK_MONOTONIC time of its
   first instruction in nanoseconds there, for the launch benchmark), --appid N (default 1004). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

typedef bool (*InitializeFn)(int32_t);
typedef void (*SetPresenceFn)(const char*);
typedef void (*UpdateStatFn)(const char*, int32_t);
typedef void (*ShutdownFn)(void);

static void WriteStamp(const char* path, const struct timespec* start)
{
    FILE* out = fopen(path, "w");
    if (!out)
        return;
    fprintf(out, "%lld\n", (long long)start->tv_sec * 1000000000LL + start->tv_nsec);
    fclose(out);
}

/* The sessions played so far, from saves/progress.txt (0 when there is none). */
static int ReadSessions(void)
{
    int sessions = 0;
    FILE* in = fopen("saves/progress.txt", "r");
    if (in)
    {
        if (fscanf(in, "sessions=%d", &sessions) != 1)
            sessions = 0;
        fclose(in);
    }
    return sessions;
}

/* Replaces saves/progress.txt through a temporary file, so a killed game never leaves half a save. */
static bool WriteSessions(int sessions)
{
    if (mkdir("saves", 0755) != 0 && errno != EEXIST)
        return false;
    FILE* out = fopen("saves/progress.tmp", "w");
    if (!out)
        return false;
    const bool written = fprintf(out, "sessions=%d\n", sessions) > 0;
    if (fclose(out) != 0 || !written)
        return false;
    return rename("saves/progress.tmp", "saves/progress.txt") == 0;
}

int main(int argc, char** argv)
{
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);

    int seconds = 3;
    int appid = 1004;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (strcmp(argv[i], "--seconds") == 0)
            seconds = atoi(argv[i + 1]);
        else if (strcmp(argv[i], "--stamp") == 0)
            WriteStamp(argv[i + 1], &start);
        else if (strcmp(argv[i], "--appid") == 0)
            appid = atoi(argv[i + 1]);
    }

    /* The library is the one shipped in the game's own folder. */
    char library[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", library, sizeof library - 32);
    if (length <= 0)
        return 1;
    library[length] = '\0';
    char* slash = strrchr(library, '/');
    strcpy(slash ? slash + 1 : library, "libOskelAPI.so");
    void* api = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    InitializeFn initialize = api ? (InitializeFn)dlsym(api, "KZL_Initialize") : NULL;
    SetPresenceFn setPresence = api ? (SetPresenceFn)dlsym(api, "KZL_SetPresence") : NULL;
    UpdateStatFn updateStat = api ? (UpdateStatFn)dlsym(api, "KZL_UpdateStat") : NULL;
    ShutdownFn shutdown = api ? (ShutdownFn)dlsym(api, "KZL_Shutdown") : NULL;
    if (!initialize || !setPresence || !updateStat || !shutdown)
        fprintf(stderr, "demo game: no game API library at %s: %s\n", library, dlerror());

    const int sessions = ReadSessions() + 1;
    if (initialize && initialize(appid))
    {
        setPresence("Exploring the demo level");
        updateStat("sessions", sessions);
    }
    if (!WriteSessions(sessions))
        fprintf(stderr, "demo game: cannot write saves/progress.txt\n");
    if (seconds > 0)
        sleep((unsigned)seconds);
    if (shutdown)
        shutdown();
    return 0;
}
