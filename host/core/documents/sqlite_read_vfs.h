// An SQLite file system that can only read: over the system's own, it
// opens every file of a database read-only, creates and deletes none, and
// can keep a WAL file's index in private memory in place of a -shm file.
// SQLite's temporary files (deleted as they close) it writes up to 256 MiB.
#pragma once

namespace trovix::detail {

// The name to give in a URI's `vfs=`, registered at the first call. With
// `trovix_private_index=1` in the URI the WAL index is built in this
// connection's own memory from the -wal file, and no -shm is made or read.
const char* readOnlyVfs();

}  // namespace trovix::detail
