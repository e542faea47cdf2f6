// The read-only file system under the table view's SQLite connections.
//
// A read-only connection to a WAL file that has a -wal and no -shm would
// create the -shm to share its index with writers. Here its shared-memory
// calls answer as for a -shm that cannot be written and that no writer
// keeps (SQLITE_READONLY_CANTINIT): SQLite then builds the index from the
// -wal in its own heap, the path it takes for a read-only -shm left behind.
// Its locks on that index are its own alone; the grid notices a writer by
// the files' sizes and times instead. SQLite's own temporary files (a sort
// larger than its memory) are the only files written, each within a bound.
#include "host/core/documents/sqlite_read_vfs.h"

#include <sqlite3.h>

#include <mutex>

namespace trovix::detail {

namespace {

constexpr const char* kName = "trovix-read";

// A temporary file of SQLite's own (a sort too large for its memory)
// grows to this, at most: a sort of a view without end fails there.
constexpr sqlite3_int64 kTemporaryBytes = 256ll << 20;

struct File {
    sqlite3_file base;
    sqlite3_file* real;  // the system's own, in the bytes after this one
    bool privateIndex;
};

sqlite3_vfs* system = nullptr;

sqlite3_file* real(sqlite3_file* f) {
    return reinterpret_cast<File*>(f)->real;
}
bool privateIndex(sqlite3_file* f) {
    return reinterpret_cast<File*>(f)->privateIndex;
}

int fileClose(sqlite3_file* f) {
    return real(f)->pMethods->xClose(real(f));
}
int fileRead(sqlite3_file* f, void* buffer, int n, sqlite3_int64 at) {
    return real(f)->pMethods->xRead(real(f), buffer, n, at);
}
int fileWrite(sqlite3_file*, const void*, int, sqlite3_int64) {
    return SQLITE_READONLY;
}
int fileTruncate(sqlite3_file*, sqlite3_int64) {
    return SQLITE_READONLY;
}
int temporaryWrite(sqlite3_file* f, const void* data, int n, sqlite3_int64 at) {
    if (at + n > kTemporaryBytes)
        return SQLITE_FULL;
    return real(f)->pMethods->xWrite(real(f), data, n, at);
}
int temporaryTruncate(sqlite3_file* f, sqlite3_int64 size) {
    return real(f)->pMethods->xTruncate(real(f), size);
}
int temporarySync(sqlite3_file* f, int flags) {
    return real(f)->pMethods->xSync(real(f), flags);
}
int fileSync(sqlite3_file*, int) {
    return SQLITE_OK;
}
int fileSize(sqlite3_file* f, sqlite3_int64* size) {
    return real(f)->pMethods->xFileSize(real(f), size);
}
int fileLock(sqlite3_file* f, int level) {
    return real(f)->pMethods->xLock(real(f), level);
}
int fileUnlock(sqlite3_file* f, int level) {
    return real(f)->pMethods->xUnlock(real(f), level);
}
int fileReserved(sqlite3_file* f, int* out) {
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int fileControl(sqlite3_file* f, int op, void* arg) {
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int fileSector(sqlite3_file* f) {
    return real(f)->pMethods->xSectorSize(real(f));
}
int fileDevice(sqlite3_file* f) {
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
int shmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    if (privateIndex(f)) {
        *out = nullptr;
        return SQLITE_READONLY_CANTINIT;
    }
    return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
}
int shmLock(sqlite3_file* f, int offset, int n, int flags) {
    return privateIndex(f) ? SQLITE_OK : real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void shmBarrier(sqlite3_file* f) {
    if (!privateIndex(f))
        real(f)->pMethods->xShmBarrier(real(f));
}
int shmUnmap(sqlite3_file* f, int) {
    // Never delete a -shm: another program's connection may use it.
    return privateIndex(f) ? SQLITE_OK : real(f)->pMethods->xShmUnmap(real(f), 0);
}
int fetch(sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
    return real(f)->pMethods->xFetch(real(f), at, n, out);
}
int unfetch(sqlite3_file* f, sqlite3_int64 at, void* p) {
    return real(f)->pMethods->xUnfetch(real(f), at, p);
}

const sqlite3_io_methods kMethods = {
    3,        fileClose,  fileRead,     fileWrite,   fileTruncate, fileSync,   fileSize,
    fileLock, fileUnlock, fileReserved, fileControl, fileSector,   fileDevice, shmMap,
    shmLock,  shmBarrier, shmUnmap,     fetch,       unfetch,
};
// SQLite's temporary files, deleted as they close: written, within a bound.
const sqlite3_io_methods kTemporaryMethods = {
    3,        fileClose,  fileRead,     temporaryWrite, temporaryTruncate, temporarySync, fileSize,
    fileLock, fileUnlock, fileReserved, fileControl,    fileSector,        fileDevice,    shmMap,
    shmLock,  shmBarrier, shmUnmap,     fetch,          unfetch,
};

int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    auto* file = reinterpret_cast<File*>(f);
    file->base.pMethods = nullptr;
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->privateIndex = (flags & SQLITE_OPEN_MAIN_DB) && name &&
                         sqlite3_uri_boolean(name, "trovix_private_index", 0);
    // The files of the database (it, its -wal, its journal) only to read,
    // none created; SQLite's own temporary files as it asks.
    const bool temporary = !name || (flags & SQLITE_OPEN_DELETEONCLOSE);
    if (!temporary) {
        flags &= ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        flags |= SQLITE_OPEN_READONLY;
    }
    const int rc = system->xOpen(system, name, file->real, flags, outFlags);
    if (file->real->pMethods)
        file->base.pMethods = temporary ? &kTemporaryMethods : &kMethods;
    return rc;
}
int remove(sqlite3_vfs*, const char*, int) {
    return SQLITE_IOERR_DELETE;
}
int access(sqlite3_vfs*, const char* name, int flags, int* out) {
    return system->xAccess(system, name, flags, out);
}
int fullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
    return system->xFullPathname(system, name, n, out);
}
void* dlOpen(sqlite3_vfs*, const char* name) {
    return system->xDlOpen(system, name);
}
void dlError(sqlite3_vfs*, int n, char* out) {
    system->xDlError(system, n, out);
}
void (*dlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
    return system->xDlSym(system, handle, symbol);
}
void dlClose(sqlite3_vfs*, void* handle) {
    system->xDlClose(system, handle);
}
int randomness(sqlite3_vfs*, int n, char* out) {
    return system->xRandomness(system, n, out);
}
int sleep(sqlite3_vfs*, int us) {
    return system->xSleep(system, us);
}
int currentTime(sqlite3_vfs*, double* out) {
    return system->xCurrentTime(system, out);
}
int lastError(sqlite3_vfs*, int n, char* out) {
    return system->xGetLastError(system, n, out);
}
int currentTime64(sqlite3_vfs*, sqlite3_int64* out) {
    return system->xCurrentTimeInt64(system, out);
}

}  // namespace

const char* readOnlyVfs() {
    static std::once_flag once;
    static sqlite3_vfs vfs{};
    std::call_once(once, [] {
        system = sqlite3_vfs_find(nullptr);
        vfs.iVersion = 2;
        vfs.szOsFile = static_cast<int>(sizeof(File)) + system->szOsFile;
        vfs.mxPathname = system->mxPathname;
        vfs.zName = kName;
        vfs.xOpen = open;
        vfs.xDelete = remove;
        vfs.xAccess = access;
        vfs.xFullPathname = fullPathname;
        vfs.xDlOpen = dlOpen;
        vfs.xDlError = dlError;
        vfs.xDlSym = dlSym;
        vfs.xDlClose = dlClose;
        vfs.xRandomness = randomness;
        vfs.xSleep = sleep;
        vfs.xCurrentTime = currentTime;
        vfs.xGetLastError = lastError;
        vfs.xCurrentTimeInt64 = currentTime64;
        sqlite3_vfs_register(&vfs, 0);
    });
    return kName;
}

}  // namespace trovix::detail
