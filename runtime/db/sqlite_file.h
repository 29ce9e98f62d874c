// The file of the embedded SQLite backend: where a connection keeps it, checked copies of it
// that never leave a half-written file in place, and a soundness check of a database file.
#pragma once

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

// A table and the columns it must have.
using RequiredTables = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Opens `path` read-only and checks that it is a sound SQLite database (header, quick check)
// holding every table of `required` with its columns. False with the reason in `error`.
bool checkSqliteFile(const std::string& path, const RequiredTables& required, std::string& error);

// Copies `from` byte for byte to `to` (a closed database: no journal beside it). The copy is made
// under a temporary name in the folder of `to`, flushed to disk, compared in size, checked with
// checkSqliteFile, and only then renamed over `to` (a read-only `to` is replaced too). On any
// failure `to` is as it was and the temporary file is gone.
bool copyClosedSqliteFile(const std::string& from, const std::string& to, const RequiredTables& required,
                          std::string& error);

// Copies the database `from` (opened read-only, possibly in use) into the new file `to` through
// SQLite's online backup: a consistent database even if `from` changes meanwhile. Then checks `to`
// with checkSqliteFile. On failure `to` is removed. `to` must not exist.
bool backupSqliteFile(const std::string& from, const std::string& to, const RequiredTables& required,
                      std::string& error);

}  // namespace rt::db
