#include "tests/support/appfolder.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "maintenance/database.h"
#include "runtime/app.h"
#include "runtime/ui/registry.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;

namespace vorn::test {

namespace {

// The databases made once per program, copied into each test's folder.
class Templates {
public:
    ~Templates() {
        std::error_code ec;
        if (!dir_.path().empty()) fs::remove_all(dir_.path(), ec);
    }
    const std::string& file(Database kind) {
        auto it = files_.find(kind);
        if (it != files_.end()) return it->second;
        const std::string path = dir_.path() + std::to_string(static_cast<int>(kind)) + ".db";
        std::string error;
        if (kind == Database::Starter) {
            if (!maintenance::createDatabase(path, &error))
                throw std::runtime_error("cannot create the test database: " + error);
        } else {
            auto db = rt::db::openSqlite(path, true, error);
            if (!db) throw std::runtime_error("cannot create the test database: " + error);
            if (kind == Database::Schema) {
                db->begin();
                if (!maintenance::createSchema(*db, error))
                    throw std::runtime_error("cannot create the schema: " + error);
                db->commit();
            }
        }
        return files_[kind] = path;
    }

private:
    TempDir dir_;
    std::map<Database, std::string> files_;
};

std::function<void(rt::db::Transaction&)>& initializer() {
    static std::function<void(rt::db::Transaction&)> init;
    return init;
}

}  // namespace

void setDatabaseInitializer(std::function<void(rt::db::Transaction&)> init) {
    initializer() = std::move(init);
}

void createDatabaseFile(const std::string& path, Database kind) {
    if (kind == Database::None) return;
    static Templates templates;
    fs::copy_file(templates.file(kind), path);
}

void registerAs(const std::string& code, const std::string& level, const std::string& name) {
    auto& sqlca = rt::app().sqlca;
    ASSERT_NE(sqlca.execute("INSERT INTO gljg (unit_code, unit_level, unit_name) VALUES (?, ?, ?)",
                            {rt::Value(code), rt::Value(level), rt::Value(name)}),
              rt::db::kError)
        << sqlca.SQLErrText;
}

void loadDataProcessing() {
    static void* handle = [] {
        auto self = fs::read_symlink("/proc/self/exe").parent_path();
        return dlopen((self / "libvorn11_sjcl.so").c_str(), RTLD_NOW | RTLD_GLOBAL);
    }();
    if (!handle)
        throw std::runtime_error(std::string("cannot load the data-processing library: ") + dlerror());
}

AppFolder::AppFolder() : AppFolder(Options{}) {}

AppFolder::AppFolder(Options o) {
    if (o.dataProcessing) loadDataProcessing();
    std::string tmpl = (fs::temp_directory_path() / "vorn11-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary folder");
    path_ = tmpl + "/";
    write("vorn11.ini", "[profile vorn11]\r\ndbms=SQLite\r\ndatabase=vorn11.db\r\n");

    rt::App& a = rt::app();
    savedAppFolder_ = a.appFolder;
    a.appFolder = path_;
    a.message.clear();
    a.registeredLevel = rt::Value();
    a.registrationDateFlag = rt::Value();
    if (a.dataDir.empty()) a.dataDir = rt::defaultDataDir();
    if (a.sqlca.connected()) a.sqlca.disconnect();

    createDatabaseFile(dbFile(), o.database);
    if (o.connect && o.database != Database::None) {
        enter();
        if (o.initialise)
            o.initialise(a.sqlca);
        else if (o.database == Database::Empty && initializer())
            initializer()(a.sqlca);
        if (o.registration == Registration::Agency) registerAs("A01", "1", "省科技厅");
        if (o.registration == Registration::Unit) registerAs("A01", "2", "华南理工研究所");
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

void AppFolder::enter() const {
    rt::App& a = rt::app();
    if (a.sqlca.connected()) a.sqlca.disconnect();
    a.appFolder = path_;
    a.sqlca.DBMS = "SQLite";
    a.sqlca.Database = "vorn11.db";
    a.sqlca.baseFolder = path_;
    a.sqlca.AutoCommit = true;
    if (a.sqlca.connect() != 0)
        throw std::runtime_error("cannot connect the test database: " + a.sqlca.SQLErrText);
}

std::string AppFolder::dir(const std::string& name) const {
    std::string p = path_ + name + "/";
    fs::create_directories(p);
    return p;
}

std::string AppFolder::write(const std::string& name, const std::string& content) const {
    std::string p = file(name);
    fs::create_directories(fs::path(p).parent_path());
    std::ofstream f(p, std::ios::binary);
    f << content;
    return p;
}

std::string AppFolder::read(const std::string& name) const { return readFile(file(name)); }

}  // namespace vorn::test
