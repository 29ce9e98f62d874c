// Creation of a new database: the whole schema and the starter data.
#pragma once

#include <functional>
#include <string>

#include "runtime/db/connection.h"

namespace maintenance {

// The folder of the starter data files: <data folder>resources/starter/.
std::string starterFolder(const std::string& dataDir);

// How far a creation has come: `done` of `total` steps.
using Progress = std::function<void(int done, int total)>;

// Creates every table and index of the schema on `db`, in schema order, in the backend's types,
// and the functions a server lacks. Stops at the first failure with the database's message in
// `error`.
bool createSchema(rt::db::Backend& db, std::string& error, const Progress& progress = {});

// Loads every "<table>.tsv" of `folder` into its table. A file is UTF-8 text: a heading line
// of column names, then one row per line, values separated by tabs; an empty value is NULL;
// "\n", "\t" and "\\" stand for a line break, a tab and a backslash. A table or column the
// schema lacks, or a row with the wrong number of values, is an error naming the file.
bool loadStarterData(rt::db::Backend& db, const std::string& folder, std::string& error);

// Creates the database file `path` with the schema and the starter data of `dataDir`
// (rt::defaultDataDir() when empty), in one unit of work. An existing file is an error and
// is left alone; on any failure the half-made file is removed. No password is stored.
bool createDatabase(const std::string& path, std::string* error = nullptr, const std::string& dataDir = {});

// Fills an empty database reached through `sqlca` with the schema and the starter data, in one
// unit of work (rolled back on failure).
bool populateDatabase(rt::db::Transaction& sqlca, std::string* error = nullptr,
                      const std::string& dataDir = {}, const Progress& progress = {});

// A server database that holds no table at all (never the embedded file): the first start
// fills it as it makes a missing file.
bool isEmptyServerDatabase(rt::db::Transaction& sqlca);
// populateDatabase with the progress shown when it takes more than a second.
bool fillServerDatabase(rt::db::Transaction& sqlca, std::string* error = nullptr,
                        const std::string& dataDir = {});

// Whether the database reached through `sqlca` is one of this system: it holds every record
// table with its key columns. False with the reason in `why` (naming the first table missing).
bool isSystemDatabase(rt::db::Transaction& sqlca, std::string* why = nullptr);

// Brings a database made by an earlier version up to the schema: the tables it lacks are
// created and the columns it lacks are added (empty), in one unit of work; then the indexes
// of its tables that it lacks are made, each on its own (one that cannot be made is left out);
// nothing else is touched. True when nothing was missing or every table and column was added.
bool upgradeSchema(rt::db::Transaction& sqlca, std::string* error = nullptr);

// Creates appFolder + "vorn11.db" when it is missing (appFolder ends in "/"). True when the
// database exists afterwards.
bool ensureDatabase(const std::string& appFolder, std::string* error = nullptr,
                    const std::string& dataDir = {});

}  // namespace maintenance
