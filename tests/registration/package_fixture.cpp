#include "tests/registration/package_fixture.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "maintenance/database.h"

namespace fs = std::filesystem;

namespace reg2 {

namespace {
vorn::test::AppFolder::Options bare() {
    vorn::test::AppFolder::Options o;
    o.connect = false;
    o.initialise = false;
    o.createDatabase = false;
    return o;
}
}  // namespace

Installation::Installation() : folder_(std::make_unique<vorn::test::AppFolder>(bare())) {
    std::string error;
    if (!maintenance::createDatabase(folder_->dbFile(), &error))
        throw std::runtime_error("cannot create the database: " + error);
    enter();
}

void Installation::enter() {
    auto& a = rt::app();
    if (a.sqlca.connected()) a.sqlca.disconnect();
    a.appFolder = folder_->path();
    a.sqlca.DBMS = "SQLite";
    a.sqlca.Database = "vorn11.db";
    a.sqlca.baseFolder = folder_->path();
    a.sqlca.AutoCommit = true;
    if (a.sqlca.connect() != 0) throw std::runtime_error("cannot connect: " + a.sqlca.SQLErrText);
}

std::string Installation::dir(const std::string& name) const {
    std::string p = folder_->path() + name + "/";
    fs::create_directories(p);
    return p;
}

void PackageTest::exec(const std::string& sql, const rt::db::Params& p) {
    ASSERT_NE(sqlca().execute(sql, p), rt::db::kError) << sql << ": " << sqlca().SQLErrText;
}

std::vector<std::string> PackageTest::registration() {
    auto out = rows("SELECT * FROM gljg ORDER BY unit_code");
    out.push_back("--");
    for (auto& r : rows("SELECT * FROM xsjg ORDER BY unit_no")) out.push_back(r);
    return out;
}

void PackageTest::storeAgency(const std::string& code, const std::string& name) {
    exec("INSERT INTO gljg (unit_code, unit_level, unit_name, unit_addr, unit_tel) VALUES (?, '1', ?, ?, ?)",
         {rt::Value(code), rt::Value(name), rt::Value("北京市海淀区"), rt::Value("010-6252")});
}

void PackageTest::storeUnits(const std::vector<Unit>& units) {
    int no = 0;
    for (const auto& u : units)
        exec(
            "INSERT INTO xsjg (unit_code, unit_no, unit_name, unit_checker, unit_lrbz) VALUES (?, ?, ?, ?, "
            "'0')",
            {rt::Value(u.code), rt::Value(++no), rt::Value(u.name), rt::Value("张明")});
}

bool exists(const std::string& path) { return fs::exists(path); }

std::vector<std::string> unzipNames(const std::string& zip) {
    std::vector<std::string> names;
    std::string cmd = "unzip -Z1 '" + zip + "' 2>&1";
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[512];
        while (fgets(buf, sizeof buf, p)) {
            std::string line = buf;
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
            names.push_back(line);
        }
        pclose(p);
    }
    return names;
}

}  // namespace reg2
