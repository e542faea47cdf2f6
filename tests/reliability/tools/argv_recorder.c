/* A stand-in program for the reliability tests: appends one record per call
 * to the file named by $TROVIX_RECORD_LOG: argv[0], the program file that
 * really ran (/proc/self/exe), the argument count and argv[1..], each ended
 * by a NUL byte, the record by a newline. One write, so calls never mix. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static size_t put(char* buf, size_t at, size_t cap, const char* s, size_t n) {
    if (at + n + 1 > cap)
        return cap + 1;
    memcpy(buf + at, s, n);
    buf[at + n] = '\0';
    return at + n + 1;
}

int main(int argc, char** argv) {
    const char* log = getenv("TROVIX_RECORD_LOG");
    if (!log)
        return 2;
    static char buf[1 << 20];
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n < 0)
        n = 0;
    char count[32];
    snprintf(count, sizeof count, "%d", argc - 1);
    size_t at = 0, cap = sizeof buf - 1;
    at = put(buf, at, cap, argv[0], strlen(argv[0]));
    at = put(buf, at, cap, exe, (size_t)n);
    at = put(buf, at, cap, count, strlen(count));
    for (int i = 1; i < argc && at <= cap; ++i)
        at = put(buf, at, cap, argv[i], strlen(argv[i]));
    if (at > cap)
        return 3;
    buf[at++] = '\n';
    int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return 4;
    ssize_t w = write(fd, buf, at);
    close(fd);
    return w == (ssize_t)at ? 0 : 5;
}
