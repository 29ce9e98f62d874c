// The file of the embedded SQLite backend: where a connection keeps it, checked copies of it
// that never leave a half-written file in place, and a soundness check of a database file.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/db/connection.h"

namespace rt::db {

// The database file of an SQLite connection as its properties name it (a relative path taken
// against baseFolder); "" for another backend or no file named.
std::string sqliteFile(const Transaction& t);
// The rollback journal beside a database file; while it exists the file alone is not a whole
// database.
std::string sqliteJournal(const std::string& dbFile);

// The files SQLite reads beside a database file before the file itself (its rollback journal,
// write-ahead log and shared-memory index): the path and why one that stands there is not a
// regular file of the person's own or root's, which SQLite would apply to the file; "" when
// none is. Every open of a database file here is refused on it.
std::string foreignJournalFile(const std::string& dbFile);

// The name of the file layer every connection is opened with: a database in a folder the program
// holds (see files::heldPath) and the files made beside it are reached through that folder
// whatever is renamed above it; any other database as the library reaches it.
const char* heldFolderVfs();

// Why no database file is at `path`, naming it: missing, or what stands there instead (a folder,
// a FIFO, a device); "" for a regular file.
std::string noDatabaseFile(const std::string& path);

// Whether `path` can be a whole SQLite database: a readable regular file, not empty, with the
// SQLite header. False with the reason, naming the file, in `error`.
bool isDatabaseFile(const std::string& path, std::string& error);

// A table and the columns it must have.
using RequiredTables = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Opens `path` read-only and checks that it is a sound SQLite database (header, quick check)
// holding every table of `required` with its columns. False with the reason in `error`.
bool checkSqliteFile(const std::string& path, const RequiredTables& required, std::string& error);

// Copies the database `from` byte for byte to `to` through SQLite: SQLite opens it (rolling back
// what a killed write left in a hot journal, passing over a journal that is not), and its read
// lock is held while the bytes are copied, so the copy is whole whatever journal stands beside
// the file. The copy is made under a temporary name in the folder of `to` (what a killed copy
// left there is removed first) with the mode of `from`, flushed, checked with checkSqliteFile,
// and only then renamed over `to` (a read-only `to` is replaced too). `step` runs between parts
// of the copy. On any failure `to` is as it was and the temporary file is gone.
bool copySqliteFile(const std::string& from, const std::string& to, const RequiredTables& required,
                    std::string& error, const std::function<void()>& step = {});

// Before a file is put in place of the database `file` (closed by the program): SQLite opens it
// and takes its write lock, rolling back a hot journal; a journal SQLite passes over is removed
// under that lock, so that it can never be applied to the file that comes. False with the reason
// when the journal cannot be settled.
bool settleSqliteJournal(const std::string& file, std::string& error);

// The temporary files a killed copy into `folder` left for `name`.
void removeCopyLeftovers(const std::string& folder, const std::string& name);

// Copies the database `from` (opened read-only, possibly in use) into the new file `to` through
// SQLite's online backup: a consistent database even if `from` changes meanwhile. Then checks `to`
// with checkSqliteFile. On failure `to` is removed. `to` must not exist.
bool backupSqliteFile(const std::string& from, const std::string& to, const RequiredTables& required,
                      std::string& error);

}  // namespace rt::db
