/* A stand-in external library for the tests: playwav appends its argument
 * and a newline to the file named by $TROVIX_TEST_LIB_LOG. */
#include <stdio.h>
#include <stdlib.h>

__attribute__((visibility("default"))) void playwav(const char* file) {
    const char* log = getenv("TROVIX_TEST_LIB_LOG");
    if (!log) return;
    FILE* f = fopen(log, "ab");
    if (!f) return;
    fputs(file, f);
    fputc('\n', f);
    fclose(f);
}
