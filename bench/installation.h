// A new installation for a benchmark.
#pragma once

#include <filesystem>
#include <string>

#include "bench/common.h"
#include "maintenance/database.h"
#include "runtime/app.h"

namespace bench {

// A new installation `name` in the temporary folder, connected as the program's connection, its
// database made as the program makes it (schema and starter data) or holding the schema alone:
// the folder.
inline std::filesystem::path installation(const std::string& name, bool starterData) {
    const auto dir = scratchFolder(name);
    rt::App& a = rt::app();
    a.appFolder = dir.string() + "/";
    a.dataDir = rt::defaultDataDir();
    std::string error;
    a.sqlca.disconnect();
    auto backend = rt::db::openSqlite(dir.string() + "/vorn11.db", true, error);
    if (!backend) fail(error);
    if (!starterData) {
        backend->begin();
        if (!maintenance::createSchema(*backend, error)) fail(error);
        backend->commit();
    }
    a.sqlca.attach(std::move(backend));
    a.sqlca.AutoCommit = true;
    if (starterData && !maintenance::populateDatabase(a.sqlca, &error)) fail(error);
    return dir;
}

inline std::filesystem::path freshInstallation(const std::string& name) { return installation(name, true); }
inline std::filesystem::path schemaInstallation(const std::string& name) { return installation(name, false); }

}  // namespace bench
