/* A planted sound library: whoever loads it leaves a line in
 * $TROVIX_PLANTED_LOG, at load time and at every playwav call, so a test can
 * tell that a library was taken from a place it must never come from. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

static void note(const char* what) {
    const char* log = getenv("TROVIX_PLANTED_LOG");
    if (!log)
        return;
    FILE* f = fopen(log, "ab");
    if (!f)
        return;
    Dl_info info;
    const char* self = dladdr((void*)&note, &info) && info.dli_fname ? info.dli_fname : "?";
    fprintf(f, "%s %s\n", what, self);
    fclose(f);
}

__attribute__((constructor)) static void loaded(void) {
    note("loaded");
}

__attribute__((visibility("default"))) void playwav(const char* file) {
    (void)file;
    note("playwav");
}
