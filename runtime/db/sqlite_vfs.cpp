// The files of a database in a held folder (the database, its -journal, -wal and -shm) are
// made, opened and removed through that folder's descriptor: the library's own file layer,
// save that such a name is kept in its "/proc/<pid>/fd/<n>/..." form instead of being resolved.
#include <sqlite3.h>

#include <cstring>
#include <string>

#include "runtime/db/sqlite_file.h"
#include "runtime/placement.h"

namespace rt::db {

namespace {

sqlite3_vfs* base() { return static_cast<sqlite3_vfs*>(sqlite3_vfs_find("unix")); }

int fullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    sqlite3_vfs* under = base();
    if (name != nullptr && name[0] == '/') {
        const std::string held = files::heldPath(name);
        if (held != name) {
            if (held.size() + 1 > static_cast<std::size_t>(size)) return SQLITE_CANTOPEN;
            std::memcpy(out, held.c_str(), held.size() + 1);
            return SQLITE_OK;
        }
    }
    return under->xFullPathname(under, name, size, out);
}

sqlite3_vfs* make() {
    // The memory count is off before the library's first use (a lock and a sum on every
    // allocation); registering is that first use.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    sqlite3_vfs* under = base();
    if (under == nullptr) return nullptr;
    static sqlite3_vfs vfs = *under;
    vfs.pNext = nullptr;
    vfs.zName = "vorn-held";
    vfs.xFullPathname = fullPathname;
    return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK ? &vfs : nullptr;
}

}  // namespace

const char* heldFolderVfs() {
    static sqlite3_vfs* vfs = make();
    return vfs ? vfs->zName : nullptr;
}

}  // namespace rt::db
