#include "tests/maintenance/populated_fixture.h"

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "maintenance/database.h"
#include "tests/support/db_rows.h"

namespace fs = std::filesystem;

namespace maint3 {

Populated::Populated() {
    static void* handle = [] {
        auto self = fs::read_symlink("/proc/self/exe").parent_path();
        return dlopen((self / "libvorn11_sjcl.so").c_str(), RTLD_NOW | RTLD_GLOBAL);
    }();
    EXPECT_NE(handle, nullptr) << dlerror();
    vorn::test::setDatabaseInitializer([](rt::db::Transaction& t) {
        std::string error;
        ASSERT_TRUE(maintenance::populateDatabase(t, &error)) << error;
    });
}

long MaintTest::count(const std::string& table, const std::string& where) {
    return vorn::test::countRows(sqlca(), table, where);
}

void MaintTest::exec(const std::string& sql, const rt::db::Params& params) {
    ASSERT_NE(sqlca().execute(sql, params), rt::db::kError) << sql << ": " << sqlca().SQLErrText;
}

std::vector<std::string> MaintTest::rows(const std::string& sql) {
    return vorn::test::queryRows(sqlca(), sql);
}

void MaintTest::addRecord(const std::string& item_4, const std::string& dqdm, const std::string& name,
                          const std::string& unit, const std::string& kind) {
    exec("INSERT INTO vorn (item_4, item_dqdm, item_3, item_9, item_cglb) VALUES (?, ?, ?, ?, ?)",
         {item_4, dqdm, name, unit, kind});
    exec("INSERT INTO cgwcr (item_4, item_dqdm, item_187, item_180) VALUES (?, ?, 1, '张三')",
         {item_4, dqdm});
    exec("INSERT INTO jdwyhmd (item_4, item_dqdm, item_190) VALUES (?, ?, 1)", {item_4, dqdm});
    exec("INSERT INTO cgwcdw (item_4, item_dqdm, item_176) VALUES (?, ?, 1)", {item_4, dqdm});
    exec("INSERT INTO zlqk (item_4, item_dqdm, item_no) VALUES (?, ?, 1)", {item_4, dqdm});
    exec("INSERT INTO hjqk (item_4, item_dqdm, item_no) VALUES (?, ?, 1)", {item_4, dqdm});
    exec("INSERT INTO dcqkk (dcpc, nf, item_4, item_dqdm) VALUES ('0001', ?, ?, ?)",
         {item_4.substr(0, 4), item_4, dqdm});
}

std::string MaintTest::dir(const std::string& name) {
    std::string p = folder.path() + name;
    fs::create_directories(p);
    return p;
}

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}

}  // namespace maint3
