#include "tests/registration/fixture.h"

#include <dlfcn.h>

#include <filesystem>

#include "maintenance/database.h"
#include "tests/support/files.h"

namespace regtest {

void loadSjcl() {
    static void* handle = [] {
        auto self = std::filesystem::read_symlink("/proc/self/exe").parent_path();
        return dlopen((self / "libvorn11_sjcl.so").c_str(), RTLD_NOW | RTLD_GLOBAL);
    }();
    ASSERT_NE(handle, nullptr) << dlerror();
}

Populated::Populated() {
    loadSjcl();
    vorn::test::setDatabaseInitializer([](rt::db::Transaction& t) {
        std::string error;
        ASSERT_TRUE(maintenance::populateDatabase(t, &error)) << error;
    });
}

std::vector<std::string> RegistrationTest::rows(const std::string& sql) { return vorn::test::queryRows(sql); }

void RegistrationTest::storeAgency(const std::string& code, const std::string& level) {
    exec("INSERT INTO gljg (unit_code, unit_level, unit_name) VALUES (?, ?, ?)",
         {rt::Value(code), rt::Value(level), rt::Value("本单位")});
}

void RegistrationTest::storeUnit(int no, const std::string& code, const std::string& name) {
    exec("INSERT INTO xsjg (unit_code, unit_no, unit_name, unit_lrbz) VALUES (?, ?, ?, '0')",
         {rt::Value(code), rt::Value(no), rt::Value(name)});
}

void RegistrationTest::storeRecord(const std::string& item4, const std::string& dqdm) {
    exec("INSERT INTO vorn (item_4, item_dqdm, item_3) VALUES (?, ?, '成果')",
         {rt::Value(item4), rt::Value(dqdm)});
}

registration::w_glrz& RegistrationTest::openWindow(const rt::Value& parm) {
    rt::ui::Window* w = rt::ui::runScript(
        [&] { return parm.isNull() ? rt::ui::open("w_glrz") : rt::ui::openWithParm("w_glrz", parm); });
    auto* g = dynamic_cast<registration::w_glrz*>(w);
    if (!g) throw std::runtime_error("w_glrz did not open");
    return *g;
}

void RegistrationTest::click(rt::ui::Control& c) {
    rt::ui::runScript([&] { c.userClick(); });
}

void RegistrationTest::selectPage(registration::w_glrz& w, int index) {
    rt::ui::runScript([&] { w.tab_1.userSelect(index); });
}

}  // namespace regtest
