#include "tests/support/appfolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "runtime/app.h"
#include "runtime/ui/registry.h"

namespace fs = std::filesystem;

namespace vorn::test {

namespace {
DatabaseInitializer& initializer() {
    static DatabaseInitializer init;
    return init;
}
}  // namespace

void setDatabaseInitializer(DatabaseInitializer init) { initializer() = std::move(init); }

AppFolder::AppFolder() : AppFolder(Options{}) {}

AppFolder::AppFolder(Options o) {
    std::string tmpl = (fs::temp_directory_path() / "vorn11-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary folder");
    path_ = tmpl + "/";
    write("vorn11.ini", "[profile vorn11]\r\ndbms=SQLite\r\ndatabase=vorn11.db\r\n");

    rt::App& a = rt::app();
    savedAppFolder_ = a.appFolder;
    a.appFolder = path_;
    a.message.clear();
    a.registeredLevel = rt::Value();
    if (a.dataDir.empty()) a.dataDir = rt::defaultDataDir();
    if (a.sqlca.connected()) a.sqlca.disconnect();

    if (o.createDatabase) {
        std::string error;
        auto db = rt::db::openSqlite(dbFile(), true, error);
        if (!db) throw std::runtime_error("cannot create the test database: " + error);
    }
    if (o.connect && o.createDatabase) {
        a.sqlca.DBMS = "SQLite";
        a.sqlca.Database = "vorn11.db";
        a.sqlca.baseFolder = path_;
        a.sqlca.AutoCommit = true;
        if (a.sqlca.connect() != 0)
            throw std::runtime_error("cannot connect the test database: " + a.sqlca.SQLErrText);
        if (o.initialise && initializer()) initializer()(a.sqlca);
    }
}

AppFolder::~AppFolder() {
    rt::ui::closeAll();
    rt::App& a = rt::app();
    if (a.sqlca.connected()) a.sqlca.disconnect();
    a.appFolder = savedAppFolder_;
    a.message.clear();
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string AppFolder::write(const std::string& name, const std::string& content) const {
    std::string p = file(name);
    fs::create_directories(fs::path(p).parent_path());
    std::ofstream f(p, std::ios::binary);
    f << content;
    return p;
}

std::string AppFolder::read(const std::string& name) const {
    std::ifstream f(file(name), std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

}  // namespace vorn::test
