/* A stand-in program for the tests: appends its arguments (argv[1..]) to the
 * file named by $TROVIX_STUB_LOG, each followed by a NUL byte and the whole
 * call by a newline, so that any byte of an argument survives. When
 * $TROVIX_STUB_LOG names a directory, the log is DIR/<program name>.log, so
 * that tests can tell several stand-ins apart. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

int main(int argc, char** argv) {
    const char* log = getenv("TROVIX_STUB_LOG");
    if (!log) return 2;
    char path[4096];
    struct stat st;
    if (stat(log, &st) == 0 && S_ISDIR(st.st_mode)) {
        const char* base = strrchr(argv[0], '/');
        base = base ? base + 1 : argv[0];
        snprintf(path, sizeof path, "%s/%s.log", log, base);
    } else {
        snprintf(path, sizeof path, "%s", log);
    }
    FILE* f = fopen(path, "ab");
    if (!f) return 3;
    for (int i = 1; i < argc; ++i) {
        fwrite(argv[i], 1, strlen(argv[i]) + 1, f);
    }
    fputc('\n', f);
    fclose(f);
    return 0;
}
