/* The floor of a navigation timed from outside: a plain C program doing the
 * job the way one would write it without care for speed or order rules. It
 * reads the directory, sorts the names with strverscmp, and refills both
 * tables, each in one transaction with bound 500-row INSERTs and
 * synchronous=FULL: the ancestors of DOSDIR and its subdirectories into
 * DIRSDB's table dirs, the files into FILESDB's table files. Missing tables
 * are created.
 *
 *   trovix_floor_plain HOSTDIR DOSDIR DIRSDB FILESDB
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

enum { ROWS_PER_INSERT = 500 };

struct entry {
    char* name;
    int isDir;
};

static void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        fprintf(stderr, "trovix_floor_plain: %s: %s\n", what, sqlite3_errmsg(db));
        exit(1);
    }
}

static void exec(sqlite3* db, const char* sql) {
    check(sqlite3_exec(db, sql, NULL, NULL, NULL), db, sql);
}

static sqlite3_stmt* prepareInsert(sqlite3* db, const char* table, const char* field, int rows) {
    size_t room = 64 + strlen(table) + strlen(field) + 4 * (size_t)rows;
    char* sql = malloc(room);
    int at = snprintf(sql, room, "INSERT INTO %s(%s) VALUES (?)", table, field);
    for (int i = 1; i < rows; ++i)
        at += snprintf(sql + at, room - (size_t)at, ",(?)");
    sqlite3_stmt* st = NULL;
    check(sqlite3_prepare_v2(db, sql, -1, &st, NULL), db, "prepare");
    free(sql);
    return st;
}

static void insertRows(sqlite3* db, sqlite3_stmt* st, char** rows, int count) {
    for (int i = 0; i < count; ++i)
        sqlite3_bind_text(st, i + 1, rows[i], -1, SQLITE_STATIC);
    check(sqlite3_step(st), db, "insert");
    sqlite3_reset(st);
}

/* One table emptied and refilled with `rows` in one transaction. */
static void refill(const char* file, const char* table, const char* field, char** rows,
                   size_t count) {
    sqlite3* db = NULL;
    check(sqlite3_open(file, &db), db, "open");
    exec(db, "PRAGMA synchronous = FULL");
    char sql[256];
    snprintf(sql, sizeof sql, "CREATE TABLE IF NOT EXISTS %s (seq INTEGER PRIMARY KEY, %s TEXT)",
             table, field);
    exec(db, sql);
    exec(db, "BEGIN IMMEDIATE");
    snprintf(sql, sizeof sql, "DELETE FROM %s", table);
    exec(db, sql);
    sqlite3_stmt* full = prepareInsert(db, table, field, ROWS_PER_INSERT);
    size_t done = 0;
    for (; count - done >= ROWS_PER_INSERT; done += ROWS_PER_INSERT)
        insertRows(db, full, rows + done, ROWS_PER_INSERT);
    sqlite3_finalize(full);
    if (done < count) {
        sqlite3_stmt* rest = prepareInsert(db, table, field, (int)(count - done));
        insertRows(db, rest, rows + done, (int)(count - done));
        sqlite3_finalize(rest);
    }
    exec(db, "COMMIT");
    sqlite3_close(db);
}

static int byVersion(const void* a, const void* b) {
    return strverscmp(((const struct entry*)a)->name, ((const struct entry*)b)->name);
}

int main(int argc, char** argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: trovix_floor_plain HOSTDIR DOSDIR DIRSDB FILESDB\n");
        return 2;
    }
    const char* dosDir = argv[2];
    DIR* d = opendir(argv[1]);
    if (!d) {
        perror(argv[1]);
        return 1;
    }
    size_t count = 0, room = 1024;
    struct entry* entries = malloc(room * sizeof *entries);
    for (struct dirent* e; (e = readdir(d));) {
        if (e->d_name[0] == '.')
            continue;
        int isDir = e->d_type == DT_DIR;
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            struct stat st;
            isDir = fstatat(dirfd(d), e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        if (count == room)
            entries = realloc(entries, (room *= 2) * sizeof *entries);
        entries[count].name = strdup(e->d_name);
        entries[count].isDir = isDir;
        ++count;
    }
    closedir(d);
    qsort(entries, count, sizeof *entries, byVersion);

    /* The ancestors of DOSDIR, "C:\" first, then its subdirectories. */
    char** dirs = malloc((count + 64) * sizeof *dirs);
    char** files = malloc((count + 1) * sizeof *files);
    size_t nDirs = 0, nFiles = 0;
    const size_t dosLength = strlen(dosDir);
    for (size_t i = 0; i + 1 < dosLength; ++i) {
        if (dosDir[i] == '\\')
            dirs[nDirs++] = strndup(dosDir, i + 1);
    }
    for (size_t i = 0; i < count; ++i) {
        if (!entries[i].isDir) {
            files[nFiles++] = entries[i].name;
            continue;
        }
        const size_t length = dosLength + strlen(entries[i].name) + 2;
        char* row = malloc(length);
        snprintf(row, length, "%s%s\\", dosDir, entries[i].name);
        dirs[nDirs++] = row;
    }
    refill(argv[3], "dirs", "directory", dirs, nDirs);
    refill(argv[4], "files", "Files", files, nFiles);
    return 0;
}
