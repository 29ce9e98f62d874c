// A new installation for a benchmark: a temporary folder with the database made as the program
// makes it (schema and starter data), connected as the program's connection.
#pragma once

#include <filesystem>
#include <string>

#include "bench/common.h"
#include "maintenance/database.h"
#include "runtime/app.h"

namespace bench {

inline std::filesystem::path freshInstallation(const std::string& name) {
    const auto dir = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    rt::App& a = rt::app();
    a.appFolder = dir.string() + "/";
    a.dataDir = rt::defaultDataDir();
    std::string error;
    a.sqlca.disconnect();
    auto backend = rt::db::openSqlite(dir.string() + "/vorn11.db", true, error);
    if (!backend) fail(error);
    a.sqlca.attach(std::move(backend));
    a.sqlca.AutoCommit = true;
    if (!maintenance::populateDatabase(a.sqlca, &error)) fail(error);
    return dir;
}

}  // namespace bench
