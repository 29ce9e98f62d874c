/*
 * Puts rows straight into xsjg and vorn by parameterised inserts and changes pages through a
 * script, so that a test's starting data doesn't depend on the window it tests. The units go in
 * with unit_lrbz '0'.
 */
#include "tests/registration/fixture.h"

namespace regtest {

void storeUnits(const std::vector<Unit>& units) {
    // Raised before use, so {B01, B02} become 1 and 2; a second call starts at 1 again.
    int no = 0;
    for (const auto& u : units)
        vorn::test::exec(
            "INSERT INTO xsjg (unit_code, unit_no, unit_name, unit_checker, unit_lrbz) VALUES (?, ?, ?, ?, '0')",
            {rt::Value(u.code), rt::Value(++no), rt::Value(u.name), rt::Value("张明")});
}

void RegistrationTest::storeUnit(int no, const std::string& code, const std::string& name) {
    exec("INSERT INTO xsjg (unit_code, unit_no, unit_name, unit_lrbz) VALUES (?, ?, ?, '0')",
         {rt::Value(code), rt::Value(no), rt::Value(name)});
}

void RegistrationTest::storeRecord(const std::string& item4, const std::string& dqdm) {
    exec("INSERT INTO vorn (item_4, item_dqdm, item_3) VALUES (?, ?, '成果')",
         {rt::Value(item4), rt::Value(dqdm)});
}

void RegistrationTest::selectPage(registration::w_glrz& w, int index) {
    rt::ui::runScript([&] { w.tab_1.userSelect(index); });
}

}  // namespace regtest
