// Backup and restore of the database file of the shared connection. Neither ever leaves a
// half-written database: a copy is made under a temporary name, checked, and only then put in
// place; on any failure the files are as they were and the connection is open again.
#pragma once

#include <functional>
#include <string>

#include "runtime/db/connection.h"
#include "runtime/db/sqlite_file.h"

namespace maintenance {

// The tables (with their key columns) a database file of this system must hold.
const rt::db::RequiredTables& systemTables();

struct FileOutcome {
    bool done = false;         // the copy is in place
    bool connected = true;     // the shared connection is open afterwards
    std::string error;         // why not done
    std::string connectError;  // why not connected
};

// The database file of the shared connection, or "" with the reason when it has none (ODBC).
std::string databaseFile(const rt::db::Transaction& sqlca, std::string& error);

// Copies the database into folder + "vorn11.db" (replacing an earlier copy, also a read-only
// one; with the database's file mode) while the connection is closed, then connects again. The
// database's own folder is refused. `step` runs between parts of the copy.
FileOutcome backupDatabase(rt::db::Transaction& sqlca, const std::string& folder,
                           const std::function<void()>& step = {});

// Puts the backup copy `source` in place of the database: copied beside it under a temporary
// name while still connected, checked to be a database of this system, then renamed over the
// database while the connection is closed; the old file is kept until the connection is open on
// the new one. Deletes the log "vorn11.log" beside the database after a restore. The database
// itself is refused as the source.
FileOutcome restoreDatabase(rt::db::Transaction& sqlca, const std::string& source);

// At start, before the connection opens: what a backup, restore or creation killed on the way
// left beside the database file `live` is removed; a database moved aside by a restore that
// never put its copy in place goes back under its name.
void tidyDatabaseFolder(const std::string& live);

}  // namespace maintenance
