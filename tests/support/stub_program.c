/* A stand-in program for the tests: appends its argument vector to the file
 * named by $TROVIX_STUB_LOG, each argument followed by a NUL byte and the
 * whole call by a newline, so that any byte of an argument survives. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
    const char* log = getenv("TROVIX_STUB_LOG");
    if (!log) return 2;
    FILE* f = fopen(log, "ab");
    if (!f) return 3;
    for (int i = 1; i < argc; ++i) {
        fwrite(argv[i], 1, strlen(argv[i]) + 1, f);
    }
    fputc('\n', f);
    fclose(f);
    return 0;
}
